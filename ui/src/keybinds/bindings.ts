// Bindings as the editor holds them, and their stored form "code" or "code:MODIFIER".
import type { Locale } from '../i18n';
import { keybindRows, type KeybindRow, type Modifier } from './rows';

export interface KeyBinding {
    code: string;
    mods: Modifier[];
}

export type BindingMap = Record<string, KeyBinding>;

export const UNBOUND = 'key.keyboard.unknown';
const MODIFIERS: readonly Modifier[] = ['CONTROL', 'ALT', 'SHIFT'];

export const isUnbound = (b: KeyBinding): boolean => b.code === '' || b.code === UNBOUND;

export function defaultBindings(): BindingMap {
    const map: BindingMap = {};
    for (const row of keybindRows) map[row.optionsKey] = { code: row.defaultCode, mods: [...(row.defaultMods ?? [])] };
    return map;
}

export function parseBindingValue(value: string): KeyBinding {
    const pieces = value.split(':');
    const last = pieces.at(-1) as Modifier;
    if (pieces.length >= 2 && MODIFIERS.includes(last)) {
        return { code: pieces.slice(0, -1).join(':'), mods: [last] };
    }
    return { code: value, mods: [] };
}

export function bindingValue(b: KeyBinding): string {
    const code = b.code === '' ? UNBOUND : b.code;
    const mod = b.mods[0];
    return mod ? `${code}:${mod}` : code;
}

/** The defaults, overlaid with every loaded "key_" entry (entries without a row are kept too). */
export function loadBindings(answer: Record<string, unknown> | null | undefined): BindingMap {
    const map = defaultBindings();
    for (const [name, value] of Object.entries(answer ?? {})) {
        if (name.startsWith('key_') && typeof value === 'string') map[name] = parseBindingValue(value);
    }
    return map;
}

export function storedBindings(map: BindingMap): Record<string, string> {
    return Object.fromEntries(Object.entries(map).map(([k, b]) => [k, bindingValue(b)]));
}

const MOD_LABELS: Record<Modifier, string> = { CONTROL: 'Ctrl', ALT: 'Alt', SHIFT: 'Shift' };

export function bindingLabel(b: KeyBinding, locale: Locale): string {
    if (isUnbound(b)) return locale === 'en' ? 'Not bound' : 'Не назначено';
    let key = b.code;
    if (key.startsWith('key.keyboard.')) key = key.slice('key.keyboard.'.length);
    else if (key.startsWith('key.mouse.')) key = `Mouse ${key.slice('key.mouse.'.length)}`;
    key = key.replaceAll('.', ' ').toUpperCase();
    const mod = b.mods[0];
    return mod ? `${MOD_LABELS[mod]} + ${key}` : key;
}

const NAMED_CODES: Record<string, string> = {
    Space: 'space',
    Tab: 'tab',
    Escape: 'escape',
    Enter: 'enter',
    Backspace: 'backspace',
    Comma: 'comma',
    Period: 'period',
    Slash: 'slash',
    BracketLeft: 'left.bracket',
    BracketRight: 'right.bracket',
};

/** The game's key name for a browser physical key code, or null when the game has none. */
export function gameKeyName(code: string): string | null {
    if (Object.hasOwn(NAMED_CODES, code)) return `key.keyboard.${NAMED_CODES[code]}`;
    let m = /^Key([A-Z])$/.exec(code);
    if (m) return `key.keyboard.${m[1]!.toLowerCase()}`;
    m = /^Digit([0-9])$/.exec(code);
    if (m) return `key.keyboard.${m[1]}`;
    if (/^F([1-9]|1[0-2])$/.test(code)) return `key.keyboard.${code.toLowerCase()}`;
    if (code.startsWith('Arrow') && code.length > 5) return `key.keyboard.${code.slice(5).toLowerCase()}`;
    if (code.startsWith('Numpad') && code.length > 6) return `key.keyboard.keypad.${code.slice(6).toLowerCase()}`;
    return null;
}

export const LONE_MODIFIER_CODES = new Set(['ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'ShiftLeft', 'ShiftRight']);

export function heldModifier(e: { ctrlKey: boolean; altKey: boolean; shiftKey: boolean }): Modifier[] {
    if (e.ctrlKey) return ['CONTROL'];
    if (e.altKey) return ['ALT'];
    if (e.shiftKey) return ['SHIFT'];
    return [];
}

export const MOUSE_BUTTONS: Record<number, string> = { 0: 'key.mouse.left', 1: 'key.mouse.middle', 2: 'key.mouse.right' };

/** Every bound entry, shown or not, whose stored value another bound entry shares. */
export function conflictingKeys(map: BindingMap): Set<string> {
    const byValue = new Map<string, string[]>();
    for (const [name, b] of Object.entries(map)) {
        if (isUnbound(b)) continue;
        const v = bindingValue(b);
        byValue.set(v, [...(byValue.get(v) ?? []), name]);
    }
    const out = new Set<string>();
    for (const names of byValue.values()) if (names.length > 1) names.forEach((n) => out.add(n));
    return out;
}

export const rowLabel = (row: KeybindRow, locale: Locale) => (locale === 'en' ? row.labelEn : row.labelRu);
export const rowNote = (row: KeybindRow, locale: Locale) => (locale === 'en' ? row.noteEn : row.noteRu);

export function visibleRows(group: string, search: string, locale: Locale): KeybindRow[] {
    const needle = search.trim().toLowerCase();
    return keybindRows.filter((row) => {
        if (group !== 'all' && row.group !== group) return false;
        if (!needle) return true;
        const label = rowLabel(row, locale);
        return `${label} ${label} ${row.optionsKey}`.toLowerCase().includes(needle);
    });
}
