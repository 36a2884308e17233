// The start-up road: self-update first, then the saved session (or one left by an older launcher).
import {
    ensureLauncherUpdated,
    getInstallDir,
    gravitImportLegacySession,
    gravitRestoreSession,
    normalizeSession,
    reportDevice,
    type SessionRecord,
    type UserSession,
} from '../bridge';
import { readJson, readPendingVerify, removeKey, STORAGE_KEYS, type PendingVerify } from '../storage';

export type BootPhase = 'updating' | 'loading' | 'ready';

export const RESTORE_TIMEOUT_MS = 12_000;

export interface BootHooks {
    /** False once the root is gone: the sequence then stops after its current wait. */
    isAlive(): boolean;
    /** Subscribes the root to "launcher-update-progress"; may throw. */
    subscribeUpdates(): void;
    setPhase(phase: BootPhase): void;
    setPendingVerify(pending: PendingVerify): void;
    setUser(user: SessionRecord): void;
}

type RestoreOutcome = { kind: 'session'; session: UserSession } | { kind: 'none' } | { kind: 'failed'; error: unknown };

/** The session record older launchers left in local storage, if any. */
export function readLegacySession(): SessionRecord | null {
    const v = readJson(STORAGE_KEYS.session);
    if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
    return normalizeSession(v);
}

function raceRestore(timeoutMs: number): Promise<RestoreOutcome> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timeout = new Promise<RestoreOutcome>((resolve) => {
        timer = setTimeout(() => resolve({ kind: 'none' }), timeoutMs);
    });
    // When the timer wins the restore still completes natively; its answer is simply not taken here.
    const restore = gravitRestoreSession().then(
        (s): RestoreOutcome => (s ? { kind: 'session', session: s } : { kind: 'none' }),
        (error: unknown): RestoreOutcome => ({ kind: 'failed', error }),
    );
    return Promise.race([restore, timeout]).finally(() => clearTimeout(timer));
}

async function importLegacy(record: SessionRecord): Promise<boolean> {
    try {
        await gravitImportLegacySession(record);
        return true;
    } catch (e) {
        console.error('[boot] legacy session import failed:', e);
        return false;
    }
}

export async function runBootSequence(hooks: BootHooks, restoreTimeoutMs = RESTORE_TIMEOUT_MS): Promise<void> {
    getInstallDir().catch((e: unknown) => console.error('[boot] getInstallDir failed:', e));

    // An update failure never blocks the launcher.
    try {
        hooks.subscribeUpdates();
        await ensureLauncherUpdated();
    } catch (e) {
        console.error('[boot] ensureLauncherUpdated failed:', e);
    }
    if (!hooks.isAlive()) return;
    hooks.setPhase('loading');

    const pending = readPendingVerify();
    if (pending) hooks.setPendingVerify(pending);

    const outcome = await raceRestore(restoreTimeoutMs);
    if (!hooks.isAlive()) return;

    if (outcome.kind === 'session') {
        removeKey(STORAGE_KEYS.session);
        const user = normalizeSession(outcome.session);
        hooks.setUser(user);
        reportDevice(user.accessToken);
    } else {
        if (outcome.kind === 'failed') console.error('[boot] restore failed:', outcome.error);
        const legacy = readLegacySession();
        if (legacy) {
            const imported = await importLegacy(legacy);
            if (!hooks.isAlive()) return;
            removeKey(STORAGE_KEYS.session);
            // A legacy record counts as signed in only when the native side accepted it.
            if (imported) {
                hooks.setUser(legacy);
                if (outcome.kind === 'none') reportDevice(legacy.accessToken);
            }
        }
    }
    hooks.setPhase('ready');
}
