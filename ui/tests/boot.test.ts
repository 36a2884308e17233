import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { runBootSequence, type BootHooks, type BootPhase } from '../src/boot/bootSequence';
import { installMockBridge, type InstalledMock } from '../src/bridge/mock';
import type { SessionRecord } from '../src/bridge';

const SESSION = { username: 'Steve', uuid: 'u-1', accessToken: 'tok-1', authId: 'std', oauth: null };
const LEGACY = { username: 'Old', uuid: 'u-2', access_token: 'tok-2', auth_id: 'legacy' };

function deferred<T>() {
    let resolve!: (v: T) => void;
    let reject!: (e: unknown) => void;
    const promise = new Promise<T>((res, rej) => {
        resolve = res;
        reject = rej;
    });
    return { promise, resolve, reject };
}

interface Trace {
    phases: BootPhase[];
    users: SessionRecord[];
    pending: unknown[];
    log: string[];
    alive: boolean;
}

function hooks(trace: Trace, subscribe: () => void = () => trace.log.push('subscribe')): BootHooks {
    return {
        isAlive: () => trace.alive,
        subscribeUpdates: subscribe,
        setPhase: (p) => {
            trace.phases.push(p);
            trace.log.push(`phase:${p}`);
        },
        setPendingVerify: (p) => trace.pending.push(p),
        setUser: (u) => {
            trace.users.push(u);
            trace.log.push(`user:${u.username}`);
        },
    };
}

let mock: InstalledMock;
let trace: Trace;

beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.clear();
    trace = { phases: [], users: [], pending: [], log: [], alive: true };
    mock = installMockBridge({
        get_install_dir: () => '/data',
        ensure_launcher_updated: () => ({ current: '0.1.113' }),
        gravit_restore_session: () => null,
        gravit_import_legacy_session: () => null,
        gravit_report_device: () => null,
    });
});

afterEach(() => {
    mock.uninstall();
    vi.useRealTimers();
});

describe('boot sequence', () => {
    it('runs the update first, then restores the saved session and reports the device', async () => {
        const update = deferred<unknown>();
        mock.set({
            ensure_launcher_updated: () => update.promise,
            gravit_restore_session: () => SESSION,
        });
        localStorage.setItem('quorvane_session', JSON.stringify(LEGACY));
        const done = runBootSequence(hooks(trace));
        await vi.advanceTimersByTimeAsync(5000);
        // Still waiting for the update: nothing restored yet.
        expect(mock.calls.map((c) => c.cmd)).toEqual(['get_install_dir', 'ensure_launcher_updated']);
        expect(trace.phases).toEqual([]);
        update.resolve({ current: '0.1.113' });
        await done;
        expect(mock.calls.map((c) => c.cmd)).toEqual([
            'get_install_dir',
            'ensure_launcher_updated',
            'gravit_restore_session',
            'gravit_report_device',
        ]);
        expect(trace.log).toEqual(['subscribe', 'phase:loading', 'user:Steve', 'phase:ready']);
        expect(trace.users[0]).toEqual({ username: 'Steve', uuid: 'u-1', accessToken: 'tok-1', authId: 'std' });
        expect(mock.callsOf('gravit_report_device')).toEqual([{ accessToken: 'tok-1' }]);
        expect(localStorage.getItem('quorvane_session')).toBeNull();
    });

    it.each([
        ['the update fails', () => mock.set({ ensure_launcher_updated: () => Promise.reject('Не удалось скачать обновление: x') })],
        ['the subscription fails', () => undefined],
    ])('goes on when %s', async (_name, arrange) => {
        arrange();
        const failingSubscribe = _name === 'the subscription fails';
        await runBootSequence(
            hooks(trace, failingSubscribe ? () => { throw new Error('no events'); } : undefined),
        );
        expect(trace.phases).toEqual(['loading', 'ready']);
        expect(console.error).toHaveBeenCalledWith('[boot] ensureLauncherUpdated failed:', expect.anything());
        // A failed subscription skips the update command itself.
        expect(mock.callsOf('ensure_launcher_updated')).toHaveLength(failingSubscribe ? 0 : 1);
    });

    it('gives up on a restore after 12 s and ignores its later answer', async () => {
        const restore = deferred<unknown>();
        mock.set({ gravit_restore_session: () => restore.promise });
        const done = runBootSequence(hooks(trace));
        await vi.advanceTimersByTimeAsync(11_999);
        expect(trace.phases).toEqual(['loading']);
        await vi.advanceTimersByTimeAsync(1);
        await done;
        expect(trace.phases).toEqual(['loading', 'ready']);
        restore.resolve(SESSION);
        await vi.advanceTimersByTimeAsync(1000);
        expect(trace.users).toEqual([]);
    });

    it.each([
        // restore outcome, import outcome, user taken, device reported
        ['null', 'ok', true, true],
        ['null', 'fails', false, false],
        ['fails', 'ok', true, false],
        ['fails', 'fails', false, false],
    ] as const)('legacy record after a restore that answered %s, import %s', async (restore, imp, taken, reported) => {
        localStorage.setItem('quorvane_session', JSON.stringify(LEGACY));
        mock.set({
            gravit_restore_session: () => (restore === 'null' ? null : Promise.reject('Not connected')),
            gravit_import_legacy_session: () => (imp === 'ok' ? null : Promise.reject('IO: denied')),
        });
        await runBootSequence(hooks(trace));
        const record = { username: 'Old', uuid: 'u-2', accessToken: 'tok-2', authId: 'legacy' };
        expect(mock.callsOf('gravit_import_legacy_session')).toEqual([{ session: record }]);
        expect(trace.users).toEqual(taken ? [record] : []);
        expect(mock.callsOf('gravit_report_device')).toEqual(reported ? [{ accessToken: 'tok-2' }] : []);
        expect(localStorage.getItem('quorvane_session')).toBeNull();
        expect(trace.phases).toEqual(['loading', 'ready']);
    });

    it('treats an unreadable legacy record as none', async () => {
        localStorage.setItem('quorvane_session', '{not json');
        await runBootSequence(hooks(trace));
        expect(mock.callsOf('gravit_import_legacy_session')).toEqual([]);
        expect(trace.users).toEqual([]);
    });

    it('opens a stored pending verification', async () => {
        localStorage.setItem('quorvane_pending_verify', JSON.stringify({ nickname: 'Alex', email: 'alex@example.com' }));
        await runBootSequence(hooks(trace));
        expect(trace.pending).toEqual([{ nickname: 'Alex', email: 'alex@example.com' }]);
    });

    it('ignores a pending verification without its values', async () => {
        for (const stored of ['{}', '{"nickname":"Alex"}', '{"nickname":"Alex","email":"  "}', '{"nickname":1,"email":"a@b.c"}', '[]']) {
            localStorage.setItem('quorvane_pending_verify', stored);
            await runBootSequence(hooks(trace));
        }
        expect(trace.pending).toEqual([]);
    });

    it('stops when the root is gone', async () => {
        const update = deferred<unknown>();
        mock.set({ ensure_launcher_updated: () => update.promise });
        const done = runBootSequence(hooks(trace));
        trace.alive = false;
        update.resolve(null);
        await done;
        expect(trace.phases).toEqual([]);
        expect(mock.callsOf('gravit_restore_session')).toEqual([]);
    });
});
