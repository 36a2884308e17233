// How a failed launch or repair becomes the one text the home screen shows and classifies.

export const LAUNCH_ERROR_FALLBACK = 'Ошибка запуска';
export const DISK_SPACE_MARKER = 'DISK_SPACE_INSUFFICIENT';

const nonBlank = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

/** Any failure value to a text: a non-blank text as it is, else a message field, else the JSON form. */
export function launchErrorText(e: unknown): string {
    if (nonBlank(e)) return e;
    if (e instanceof Error && nonBlank(e.message)) return e.message;
    if (e !== null && typeof e === 'object') {
        const o = e as Record<string, unknown>;
        for (const field of ['message', 'error', 'msg']) {
            const v = o[field];
            if (nonBlank(v)) return v;
        }
        try {
            const json = JSON.stringify(e);
            if (json !== undefined && json !== '{}') return json;
        } catch {
            // an object that cannot be serialised falls through to the fallback
        }
    }
    return LAUNCH_ERROR_FALLBACK;
}

/** The repair flows' reading of a failure: a text, else an error object's message, else empty. */
export function repairErrorText(e: unknown): string {
    if (typeof e === 'string') return e;
    if (e !== null && typeof e === 'object' && 'message' in e) {
        const m = (e as { message: unknown }).message;
        if (typeof m === 'string') return m;
    }
    return '';
}

export interface DiskShortage {
    free: number;
    needed: number;
}

const numberAfter = (text: string, label: string): number => {
    const at = text.indexOf(label);
    if (at < 0) return 0;
    const digits = /^\d+/.exec(text.slice(at + label.length));
    return digits ? Number(digits[0]) : 0;
};

/** Finds the free-space refusal inside a failure text; both numbers are bytes. */
export function parseDiskSpaceError(text: string): DiskShortage | null {
    if (!text.includes(DISK_SPACE_MARKER)) return null;
    const free = numberAfter(text, 'free=');
    const needed = numberAfter(text, 'needed=');
    if (free === 0 && needed === 0) return null;
    return { free, needed };
}
