// Pure rules of the administration panel.
import type { AdminSessionRow } from '../bridge';

export const PAGE_SIZE = 50;

export function pageCount(total: number): number {
    return Math.max(1, Math.ceil(total / PAGE_SIZE));
}

/**
 * The token cell. The native side already sends other users' tokens shortened ("abcdef…wxyz"), which
 * is shown as it came; a longer text is cut the same way here, and a short one is never shown.
 */
export function shortenToken(token: string | null | undefined): string {
    const text = token ?? '';
    if (text.includes('…')) return text;
    if (text.length > 12) return `${text.slice(0, 6)}…${text.slice(-4)}`;
    return '…';
}

/** Users of this page whose sessions come from more than one distinct MAC address. */
export function multiDeviceUsers(rows: readonly AdminSessionRow[]): Set<number> {
    const macs = new Map<number, Set<string>>();
    for (const row of rows) {
        const mac = row.mac_address ?? '';
        if (!mac) continue;
        const set = macs.get(row.user_id) ?? new Set<string>();
        set.add(mac);
        macs.set(row.user_id, set);
    }
    return new Set([...macs].filter(([, set]) => set.size > 1).map(([id]) => id));
}

/** A failed command's text: the failure itself when it is a text, else an error object's message. */
export function adminFailureText(e: unknown): string {
    if (typeof e === 'string') return e;
    if (e !== null && typeof e === 'object' && 'message' in e) {
        const m = (e as { message: unknown }).message;
        if (typeof m === 'string') return m;
    }
    return '';
}

export const dash = (v: string | null | undefined): string => (v ? v : '—');

export function formatExpiry(value: string): string {
    const d = new Date(value);
    return Number.isNaN(d.getTime()) ? value : d.toLocaleString();
}
