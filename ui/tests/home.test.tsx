import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockBridge, type InstalledMock } from '../src/bridge/mock';
import { HomeScreen } from '../src/home';
import { I18nProvider } from '../src/i18n';
import { TABLES } from '../src/i18n/translate';
import { UiSoundsProvider } from '../src/sound';

// These render whole screens in jsdom; on a loaded machine that can take longer than the default.
vi.setConfig({ testTimeout: 30_000 });

const en = TABLES.en;
const USER = { username: 'steve@mail.example', uuid: 'u-1', accessToken: 'tok-1', authId: 'std' };
let mock: InstalledMock;

function deferred<T = null>() {
    let resolve!: (v: T) => void;
    let reject!: (e: unknown) => void;
    const promise = new Promise<T>((res, rej) => {
        resolve = res;
        reject = rej;
    });
    return { promise, resolve, reject };
}

beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.clear();
    localStorage.setItem('quorvane_locale', 'en');
    mock = installMockBridge({
        get_locale: () => 'en',
        get_memory_limits: () => Promise.reject('IO: broken'),
        gravit_get_server_status: () => Promise.reject('Request timeout'),
        gravit_get_profiles: () => [{ uuid: 'p-1' }],
        gravit_is_game_running: () => false,
        profile_get_avatar_data: () => null,
        admin_get_me: () => ({ is_admin: false, username: 'steve' }),
        discord_set_presence: () => null,
        gravit_deploy: () => null,
        gravit_repair: () => null,
    });
});

afterEach(() => {
    cleanup();
    mock.uninstall();
    vi.useRealTimers();
});

const settle = () => act(async () => undefined);
const play = () => screen.getByTestId('play-button') as HTMLButtonElement;

async function renderHome() {
    render(
        <I18nProvider>
            <UiSoundsProvider>
                <HomeScreen user={USER} onLogout={() => undefined} />
            </UiSoundsProvider>
        </I18nProvider>,
    );
    await settle();
}

describe('HomeScreen', () => {
    it('launches with the defaults after failed settings loads and shows the name before "@"', async () => {
        await renderHome();
        expect(screen.getByText('steve')).toBeTruthy();
        expect(screen.getByText(en.offline)).toBeTruthy();
        fireEvent.click(play());
        await settle();
        expect(mock.callsOf('gravit_deploy')).toEqual([{ profileUuid: 'p-1', ramMb: 6144, skipDiskCheck: false }]);
        expect(play().textContent).toBe(en.playing);
        const presence = mock.callsOf('discord_set_presence');
        expect(presence[0]).toEqual({ kind: 'in_launcher', details: 'steve' });
        expect(presence.at(-1)).toEqual({ kind: 'in_game', details: 'steve' });
        expect(presence.some((p) => p.kind === 'launching' && p.details === null)).toBe(true);
    });

    it('asks about disk space once, then reports the retried failure in the panel', async () => {
        mock.set({
            gravit_deploy: (args) =>
                Promise.reject(args.skipDiskCheck ? 'Not connected to LaunchServer' : 'Launch: DISK_SPACE_INSUFFICIENT|free=1073741824|needed=5368709120'),
        });
        await renderHome();
        fireEvent.click(play());
        await settle();
        expect(screen.getByText(en.diskSpaceBody.replace('{free}', '1.00 GB').replace('{needed}', '5.00 GB'))).toBeTruthy();
        expect(screen.queryByTestId('launch-error')).toBeNull();
        fireEvent.click(screen.getByRole('button', { name: en.diskSpaceContinue }));
        await settle();
        expect(mock.callsOf('gravit_deploy').map((a) => a.skipDiskCheck)).toEqual([false, true]);
        expect(screen.queryByText(en.diskSpaceTitle)).toBeNull();
        expect(screen.getByTestId('launch-error').textContent).toContain(en.launchErrNetworkTitle);
    });

    it('ends an "already running" refusal in the in-game state', async () => {
        mock.set({ gravit_deploy: () => Promise.reject('Игра уже запущена. Закройте клиент.') });
        await renderHome();
        mock.set({ gravit_is_game_running: () => true });
        fireEvent.click(play());
        await settle();
        expect(screen.getByTestId('launch-error').textContent).toContain(en.alreadyRunning);
        expect(play().textContent).toBe(en.playing);
    });

    it('shows the raw text of an unclassified error, cut to 400 characters', async () => {
        mock.set({ gravit_deploy: () => Promise.reject('x'.repeat(1000)) });
        await renderHome();
        fireEvent.click(play());
        await settle();
        const panel = screen.getByTestId('launch-error');
        expect(panel.querySelector('pre')?.textContent).toBe('x'.repeat(400));
        expect([...panel.querySelectorAll('button')].map((b) => b.textContent)).toEqual([
            en.launchErrActionRetry,
            en.launchErrActionRepair,
            en.launchErrActionSettings,
        ]);
    });

    it('refuses repair while a launch runs or the game is up', async () => {
        const deploy = deferred();
        mock.set({ gravit_deploy: () => deploy.promise });
        await renderHome();
        fireEvent.click(play());
        await settle();
        // A connect-error hint arrives while launching: its repair action must stay off.
        act(() => mock.emit('game-connect-error', { log_tail: '', hint: 'http 405 method not allowed' }));
        const repair = screen.getByRole('button', { name: en.launchErrActionRepair }) as HTMLButtonElement;
        expect(repair.disabled).toBe(true);
        fireEvent.click(repair);
        expect(mock.callsOf('gravit_repair')).toHaveLength(0);
        await act(async () => deploy.resolve(null));
        expect(play().textContent).toBe(en.playing);
        // Success clears the panel; a hint from the running game brings it back, repair still off.
        expect(screen.queryByTestId('launch-error')).toBeNull();
        act(() => mock.emit('game-connect-error', { log_tail: 'Failed to log in: session not found', hint: '' }));
        expect(screen.getByTestId('launch-error').textContent).toContain(en.launchErrSessionTitle);
        act(() => mock.emit('game-connect-error', { log_tail: '', hint: 'http 405 method not allowed' }));
        expect((screen.getByRole('button', { name: en.launchErrActionRepair }) as HTMLButtonElement).disabled).toBe(true);

        act(() => mock.emit('game-stopped', null));
        expect(play().textContent).toBe(en.play);
        fireEvent.click(screen.getByRole('button', { name: en.launchErrActionRepair }));
        await settle();
        expect(mock.callsOf('gravit_repair')).toEqual([{ profileUuid: 'p-1' }]);
    });

    it('records a crash while the admin panel is shown and opens the dialog on return', async () => {
        mock.set({ admin_get_me: () => ({ is_admin: true, username: 'steve' }), admin_get_stats: () => Promise.reject('x') });
        await renderHome();
        fireEvent.click(screen.getByRole('button', { name: en.adminPanel }));
        await settle();
        act(() => mock.emit('game-crashed', { exit_code: null, ran_seconds: 3, log_tail: '' }));
        expect(screen.queryByText(en.crashTitle)).toBeNull();
        fireEvent.click(screen.getByRole('button', { name: en.adminBack }));
        expect(screen.getByText(en.crashTitle)).toBeTruthy();
        expect(screen.getByText(en.crashBody.replace('{seconds}', '3').replace('{code}', '—'))).toBeTruthy();
        expect(screen.getByText(en.crashNoLogHint)).toBeTruthy();
    });

    it('refreshes every 30 s, skipping a tick while the previous refresh still waits', async () => {
        vi.useFakeTimers();
        const slow = deferred<never>();
        let statusCalls = 0;
        mock.set({
            gravit_get_server_status: () => {
                statusCalls++;
                return statusCalls === 2 ? slow.promise : { online: true, game_online: false, players: 0, max_players: 1, ping_ms: 0, tps: 0, version: '', region: '' };
            },
            gravit_get_profiles: () => [],
        });
        await renderHome();
        expect(statusCalls).toBe(1);
        await act(async () => vi.advanceTimersByTime(30_000));
        expect(statusCalls).toBe(2);
        await act(async () => vi.advanceTimersByTime(60_000));
        expect(statusCalls).toBe(2);
        await act(async () => slow.reject('Request timeout'));
        await act(async () => vi.advanceTimersByTime(30_000));
        expect(statusCalls).toBe(3);
        // An empty profile list means PLAY names no profile.
        fireEvent.click(play());
        await settle();
        expect(mock.callsOf('gravit_deploy')[0]).toEqual({ ramMb: 6144, skipDiskCheck: false });
    });
});
