import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../src/bridge';
import { installMockBridge, type InstalledMock } from '../src/bridge/mock';
import { AppRoot } from '../src/frame/AppRoot';
import { I18nProvider } from '../src/i18n';
import { TABLES } from '../src/i18n/translate';
import { UiSoundsProvider } from '../src/sound';

// Rendering a whole screen takes seconds on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const en = TABLES.en;
const SESSION = { username: 'Steve', uuid: 'u-1', accessToken: 'tok-1', authId: 'std', oauth: null };

let mock: InstalledMock;

beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.clear();
    localStorage.setItem('quorvane_locale', 'en');
    mock = installMockBridge({
        get_locale: () => 'en',
        set_locale: () => null,
        get_app_version: () => '0.1.113',
        get_install_dir: () => '/data',
        ensure_launcher_updated: () => ({ current: '0.1.113' }),
        gravit_restore_session: () => null,
        gravit_report_device: () => null,
        get_onboarding_done: () => true,
        gravit_logout: () => null,
    });
});

afterEach(() => {
    cleanup();
    mock.uninstall();
});

function mountRoot() {
    render(
        <I18nProvider>
            <UiSoundsProvider>
                <AppRoot />
            </UiSoundsProvider>
        </I18nProvider>,
    );
}

async function renderRoot() {
    mountRoot();
    await screen.findByText(en.loginSubtitle);
}

describe('AppRoot', () => {
    it('signs in on a "session-refreshed" event while the sign-in screen is shown', async () => {
        await renderRoot();
        act(() => mock.emit('session-refreshed', SESSION));
        expect(await screen.findByTestId('home-screen')).toBeTruthy();
        expect(screen.getByText('Steve')).toBeTruthy();
    });

    it('returns to the update screen without the title bar on a later update event', async () => {
        await renderRoot();
        expect(screen.getByLabelText(en.close)).toBeTruthy();
        act(() => mock.emit('launcher-update-progress', { phase: 'download', percent: 0, message: 'Обновление лаунчера для подключения к серверу…' }));
        expect(await screen.findByText('Обновление лаунчера для подключения к серверу…')).toBeTruthy();
        expect(screen.queryByLabelText(en.minimize)).toBeNull();
    });

    it('offers a way back and a way out when an update started after the boot fails', async () => {
        await renderRoot();
        mock.set({ gravit_deploy: () => Promise.reject('Не удалось скачать обновление: timeout') });
        act(() => mock.emit('launcher-update-progress', { phase: 'download', percent: 12, message: 'Загрузка обновления…' }));
        await screen.findByText('12%');
        await act(async () => {
            await invoke('gravit_deploy', {}).catch(() => undefined);
        });
        expect(await screen.findByText('Не удалось скачать обновление: timeout')).toBeTruthy();
        fireEvent.click(screen.getByRole('button', { name: en.close }));
        expect(mock.windowOps).toEqual(['close']);
        fireEvent.click(screen.getByRole('button', { name: en.onboardingBack }));
        expect(await screen.findByText(en.loginSubtitle)).toBeTruthy();
    });

    it('logs out back to the sign-in screen', async () => {
        mock.set({ gravit_restore_session: () => SESSION });
        mountRoot();
        fireEvent.click(await screen.findByRole('button', { name: en.logout }));
        expect(await screen.findByText(en.loginSubtitle)).toBeTruthy();
        expect(mock.callsOf('gravit_logout')).toHaveLength(1);
    });

    it('fills the sign-in form with the nickname just verified, not the one remembered before', async () => {
        localStorage.setItem('quorvane_remember_nickname', 'OldPlayer');
        localStorage.setItem('quorvane_pending_verify', JSON.stringify({ nickname: 'NewPlayer', email: 'new@example.com' }));
        mock.set({ account_verification_status: () => ({ verified: true, email_status: 'delivered' }) });
        mountRoot();
        fireEvent.click(await screen.findByRole('button', { name: en.iVerified }));
        await screen.findByText(en.loginSubtitle, undefined, { timeout: 5000 });
        expect((document.getElementById('nickname') as HTMLInputElement).value).toBe('NewPlayer');
        expect(localStorage.getItem('quorvane_pending_verify')).toBeNull();

        // Going back from an unconfirmed registration leaves the remembered nickname in place.
        localStorage.setItem('quorvane_pending_verify', JSON.stringify({ nickname: 'Other', email: 'o@example.com' }));
        cleanup();
        mountRoot();
        fireEvent.click(await screen.findByRole('button', { name: en.backToLogin }));
        await screen.findByText(en.loginSubtitle);
        expect((document.getElementById('nickname') as HTMLInputElement).value).toBe('OldPlayer');
    });

    it('counts a failing first-run query as done', async () => {
        mock.set({ gravit_restore_session: () => SESSION, get_onboarding_done: () => Promise.reject('x') });
        mountRoot();
        expect(await screen.findByTestId('home-screen')).toBeTruthy();
    });
});
