import type { TextKey } from '../i18n';

/** Marker: the launcher itself was refused; the caller builds the mismatch message. */
export const LAUNCHER_HASH_MARKER = '__launcher_hash__';

export type LoginErrorResult = TextKey | typeof LAUNCHER_HASH_MARKER;

const LAUNCHER_CHECK = ['Launcher Update', 'Launcher update required', 'Launcher handshake failed', 'hash mismatch'];

export function isLauncherCheckError(text: string): boolean {
    return LAUNCHER_CHECK.some((s) => text.includes(s));
}

// Ordered, case-sensitive substring rules; the first hit decides. Transport failures come before
// the launcher check: a handshake that failed because the server could not be reached is a network
// problem, not a launcher mismatch.
const RULES: ReadonlyArray<readonly [readonly string[], LoginErrorResult]> = [
    [['emailnotverified'], 'loginEmailNotVerified'],
    [['usernotfound'], 'loginUserNotFound'],
    [['wrongpassword'], 'loginWrongPassword'],
    [['banned'], 'loginBanned'],
    [['Not connected', 'connect timeout', 'connection refused', 'os error'], 'authErrorConnect'],
    [['Request timeout', 'Timeout'], 'authErrorTimeout'],
    [LAUNCHER_CHECK, LAUNCHER_HASH_MARKER],
    [['Unexpected server error', 'contact administrator'], 'authErrorServer'],
];

export function classifyLoginError(text: string): LoginErrorResult {
    for (const [needles, result] of RULES) {
        if (needles.some((n) => text.includes(n))) {
            if (result === LAUNCHER_HASH_MARKER) console.error('[auth] launcher verification failed:', text);
            return result;
        }
    }
    return 'authErrorGeneric';
}
