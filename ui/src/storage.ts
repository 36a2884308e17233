// The page's local storage entries. Reads never throw: a missing or unreadable entry is absent.

export const STORAGE_KEYS = {
    locale: 'quorvane_locale',
    uiSounds: 'quorvane_ui_sounds',
    rememberNickname: 'quorvane_remember_nickname',
    pendingVerify: 'quorvane_pending_verify',
    session: 'quorvane_session',
} as const;

export function readString(key: string): string | null {
    try {
        return window.localStorage.getItem(key);
    } catch {
        return null;
    }
}

export function readJson(key: string): unknown {
    const raw = readString(key);
    if (raw === null) return null;
    try {
        return JSON.parse(raw) as unknown;
    } catch {
        return null;
    }
}

export function writeString(key: string, value: string): void {
    try {
        window.localStorage.setItem(key, value);
    } catch (e) {
        console.error(`[storage] write ${key} failed:`, e);
    }
}

export function writeJson(key: string, value: unknown): void {
    writeString(key, JSON.stringify(value));
}

export function removeKey(key: string): void {
    try {
        window.localStorage.removeItem(key);
    } catch (e) {
        console.error(`[storage] remove ${key} failed:`, e);
    }
}

export interface PendingVerify {
    nickname: string;
    email: string;
}

export function readPendingVerify(): PendingVerify | null {
    const v = readJson(STORAGE_KEYS.pendingVerify);
    if (!v || typeof v !== 'object') return null;
    const o = v as Record<string, unknown>;
    // A record without both values cannot be verified: it counts as none.
    if (typeof o.nickname !== 'string' || typeof o.email !== 'string') return null;
    if (o.nickname.trim() === '' || o.email.trim() === '') return null;
    return { nickname: o.nickname, email: o.email };
}
