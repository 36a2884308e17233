import type { TextKey } from '../i18n';
import { NETWORK_PHRASES } from '../launch/classifyLaunchError';

/** Marker: the launcher itself was refused; the caller builds the mismatch message. */
export const LAUNCHER_HASH_MARKER = '__launcher_hash__';

export type LoginErrorResult = TextKey | typeof LAUNCHER_HASH_MARKER;

const LAUNCHER_CHECK = ['Launcher Update', 'Launcher update required', 'Launcher handshake failed', 'hash mismatch'];

export function isLauncherCheckError(text: string): boolean {
    return LAUNCHER_CHECK.some((s) => text.includes(s));
}

// A failure to reach the server, read case-insensitively: the transport phrases of the launch
// table (those naming the handshake itself and the request time-out have rules of their own),
// the resolver's text when no name server can be asked (a machine offline), and the link's TLS
// failures, since the message speaks of a secure connection.
const CONNECT_PHRASES = [
    ...['Not connected', 'connect timeout', 'connection refused', 'os error'].map((p) => p.toLowerCase()),
    ...NETWORK_PHRASES.filter((p) => !['handshake failed', 'launcher handshake', 'request timeout'].includes(p)),
    'temporary failure in name resolution',
    'certificate',
    'ssl routines',
    'tls',
];

interface Rule {
    needles: readonly string[];
    result: LoginErrorResult;
    anyCase?: boolean;
}

// Ordered substring rules, case-sensitive unless marked; the first hit decides. Transport
// failures come before the launcher check: a handshake that failed because the server could not
// be reached is a network problem, not a launcher mismatch.
const RULES: readonly Rule[] = [
    { needles: ['emailnotverified'], result: 'loginEmailNotVerified' },
    { needles: ['usernotfound'], result: 'loginUserNotFound' },
    { needles: ['wrongpassword'], result: 'loginWrongPassword' },
    { needles: ['banned'], result: 'loginBanned' },
    { needles: CONNECT_PHRASES, result: 'authErrorConnect', anyCase: true },
    { needles: ['Request timeout', 'Timeout'], result: 'authErrorTimeout' },
    { needles: LAUNCHER_CHECK, result: LAUNCHER_HASH_MARKER },
    { needles: ['Unexpected server error', 'contact administrator'], result: 'authErrorServer' },
];

export function classifyLoginError(text: string): LoginErrorResult {
    const lower = text.toLowerCase();
    for (const { needles, result, anyCase } of RULES) {
        const haystack = anyCase ? lower : text;
        if (needles.some((n) => haystack.includes(n))) {
            if (result === LAUNCHER_HASH_MARKER) console.error('[auth] launcher verification failed:', text);
            return result;
        }
    }
    return 'authErrorGeneric';
}
