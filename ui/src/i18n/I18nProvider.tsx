import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { getLocale, setLocaleNative } from '../bridge';
import { readString, STORAGE_KEYS, writeString } from '../storage';
import { isLocale, readStoredLocale, translate, type Locale, type TextKey, type Vars } from './translate';

export interface I18nContextValue {
    locale: Locale;
    setLocale: (l: Locale) => void;
    t: (key: TextKey, vars?: Vars) => string;
}

const I18nContext = createContext<I18nContextValue | null>(null);

/** Settles the start-up language: the native setting wins, except that its default "ru" yields to a page choice. */
export async function resolveStartupLocale(): Promise<Locale> {
    const stored = readString(STORAGE_KEYS.locale);
    const native = await getLocale();
    if (isLocale(stored) && native === 'ru' && stored !== 'ru') {
        await setLocaleNative(stored);
        return stored;
    }
    return isLocale(native) ? native : readStoredLocale();
}

export function I18nProvider({ children }: { children: ReactNode }) {
    const [locale, setLocaleState] = useState<Locale>(readStoredLocale);

    useEffect(() => {
        let alive = true;
        resolveStartupLocale().then(
            (l) => {
                if (!alive) return;
                setLocaleState(l);
                writeString(STORAGE_KEYS.locale, l);
            },
            () => {
                if (alive) setLocaleState(readStoredLocale());
            },
        );
        return () => {
            alive = false;
        };
    }, []);

    useEffect(() => {
        document.documentElement.lang = locale;
    }, [locale]);

    const setLocale = useCallback((l: Locale) => {
        setLocaleState(l);
        writeString(STORAGE_KEYS.locale, l);
        setLocaleNative(l).catch(() => undefined);
    }, []);

    const t = useCallback((key: TextKey, vars?: Vars) => translate(locale, key, vars), [locale]);
    const value = useMemo(() => ({ locale, setLocale, t }), [locale, setLocale, t]);
    return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nContextValue {
    const ctx = useContext(I18nContext);
    if (!ctx) throw new Error('useI18n must be used within I18nProvider');
    return ctx;
}
