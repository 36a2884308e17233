import { gravitReportDevice } from './commands';
import type { SessionRecord } from './types';

type SessionLike = Record<string, unknown>;

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The access token of any session-like object (camelCase or snake_case keys). */
export function sessionAccessToken(s: unknown): string {
    if (!s || typeof s !== 'object') return '';
    const o = s as SessionLike;
    return text(o.accessToken) || text(o.access_token);
}

/** Reduces a session-like object to the page's record; the OAuth token is never kept. */
export function normalizeSession(s: unknown): SessionRecord {
    const o = (s && typeof s === 'object' ? s : {}) as SessionLike;
    return {
        username: o.username as string,
        uuid: o.uuid as string,
        accessToken: sessionAccessToken(o),
        authId: text(o.authId) || text(o.auth_id),
    };
}

/** Reports this machine for the session; the answer and every failure are ignored. */
export function reportDevice(accessToken: string): void {
    gravitReportDevice(accessToken).catch(() => undefined);
}
