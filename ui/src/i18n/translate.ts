import { en } from './texts/en';
import { ru, type TextKey, type TextTable } from './texts/ru';
import { uk } from './texts/uk';
import { readString, STORAGE_KEYS } from '../storage';

export type Locale = 'ru' | 'en' | 'uk';
export type { TextKey };
export type Vars = Record<string, string>;

export const LOCALES: readonly Locale[] = ['ru', 'en', 'uk'];
export const TABLES: Record<Locale, TextTable> = { ru, en, uk };

export function isLocale(v: unknown): v is Locale {
    return v === 'ru' || v === 'en' || v === 'uk';
}

/** The key's text in the language; each variable replaces the first "{name}" only. */
export function translate(locale: Locale, key: TextKey, vars?: Vars): string {
    let s = TABLES[locale][key];
    if (!vars) return s;
    for (const [name, value] of Object.entries(vars)) {
        s = s.replace(`{${name}}`, () => value);
    }
    return s;
}

/** The stored language when it is valid, else Russian. */
export function readStoredLocale(): Locale {
    const v = readString(STORAGE_KEYS.locale);
    return isLocale(v) ? v : 'ru';
}
