import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RegisterScreen } from '../src/account';
import { OnboardingScreen, ramFillPercent } from '../src/auth';
import { installMockBridge, type InstalledMock } from '../src/bridge/mock';
import { I18nProvider } from '../src/i18n';
import { TABLES } from '../src/i18n/translate';
import { UiSoundsProvider } from '../src/sound';

// Rendering a whole screen takes seconds on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const en = TABLES.en;
let mock: InstalledMock;

const wrap = (ui: ReactNode) =>
    render(
        <I18nProvider>
            <UiSoundsProvider>{ui}</UiSoundsProvider>
        </I18nProvider>,
    );

beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.clear();
    localStorage.setItem('quorvane_locale', 'en');
    mock = installMockBridge({
        get_locale: () => 'en',
        set_locale: () => null,
        get_memory_limits: () => ({ total_gb: 4, max_gb: 2, recommended_gb: 2 }),
        get_ram_gb: () => 2,
        get_game_server_info: () => Promise.reject('config broken'),
        get_quick_join: () => Promise.reject('config broken'),
        set_ram_gb: () => null,
        set_quick_join: () => null,
        set_onboarding_done: () => null,
        account_check_nickname: () => ({ available: true }),
        account_check_email: () => ({ available: true }),
    });
});

afterEach(() => {
    cleanup();
    mock.uninstall();
    vi.useRealTimers();
});

describe('first run', () => {
    it('fills the memory track', () => {
        expect(ramFillPercent(2, 2)).toBe(100);
        expect(ramFillPercent(2, 1)).toBe(100);
        expect(ramFillPercent(6, 12)).toBe(40);
        expect(ramFillPercent(2, 12)).toBe(0);
    });

    it('falls back to the defaults and repeats the whole finish after a failure', async () => {
        const onComplete = vi.fn();
        mock.set({ set_quick_join: () => Promise.reject('IO: read-only') });
        wrap(<OnboardingScreen onComplete={onComplete} />);
        fireEvent.click(await screen.findByRole('button', { name: en.onboardingNext }));
        expect(await screen.findByText(/of 2 GB/)).toBeTruthy();
        fireEvent.click(screen.getByRole('button', { name: en.onboardingNext }));
        expect(await screen.findByText(/play\..*:25565/, { selector: '.onboarding-body' })).toBeTruthy();
        expect(screen.getByRole('switch', { name: en.settingsQuickJoin }).getAttribute('aria-checked')).toBe('true');
        fireEvent.click(screen.getByRole('button', { name: en.onboardingNext }));
        const start = await screen.findByRole('button', { name: en.onboardingStart });
        await act(async () => fireEvent.click(start));
        expect(onComplete).not.toHaveBeenCalled();
        expect(screen.getByRole('button', { name: en.onboardingStart })).toBeTruthy();
        mock.set({ set_quick_join: () => null });
        await act(async () => fireEvent.click(screen.getByRole('button', { name: en.onboardingStart })));
        expect(onComplete).toHaveBeenCalledTimes(1);
        expect(mock.callsOf('set_ram_gb')).toEqual([{ ramGb: 2 }, { ramGb: 2 }]);
        expect(mock.callsOf('set_quick_join')).toEqual([{ enabled: true }, { enabled: true }]);
        expect(mock.callsOf('set_onboarding_done')).toEqual([{ done: true }]);
    });
});

describe('first run, pressed twice', () => {
    it('runs the finish once while it is under way', async () => {
        const onComplete = vi.fn();
        let release: () => void = () => undefined;
        mock.set({ set_ram_gb: () => new Promise<null>((done) => (release = () => done(null))) });
        wrap(<OnboardingScreen onComplete={onComplete} />);
        for (let i = 0; i < 3; i++) {
            fireEvent.click(await screen.findByRole('button', { name: en.onboardingNext }));
        }
        const start = await screen.findByRole('button', { name: en.onboardingStart });
        await act(async () => {
            fireEvent.click(start);
            fireEvent.click(start);
        });
        await act(async () => release());
        expect(onComplete).toHaveBeenCalledTimes(1);
        expect(mock.callsOf('set_ram_gb')).toHaveLength(1);
        expect(mock.callsOf('set_quick_join')).toHaveLength(1);
        expect(mock.callsOf('set_onboarding_done')).toHaveLength(1);
    });
});

describe('registration', () => {
    it('asks about a nickname once, 400 ms after the last keystroke, and never about an invalid one', async () => {
        vi.useFakeTimers();
        wrap(<RegisterScreen onRegistered={vi.fn()} onBack={vi.fn()} />);
        const input = document.getElementById('nickname') as HTMLInputElement;
        for (const v of ['S', 'St', 'Ste', 'Stev', 'Steve']) {
            fireEvent.change(input, { target: { value: v } });
            await act(async () => vi.advanceTimersByTime(100));
        }
        await act(async () => vi.advanceTimersByTime(299));
        expect(mock.callsOf('account_check_nickname')).toEqual([]);
        await act(async () => vi.advanceTimersByTime(1));
        expect(mock.callsOf('account_check_nickname')).toEqual([{ nickname: 'Steve' }]);
        fireEvent.change(input, { target: { value: 'Стив' } });
        await act(async () => vi.advanceTimersByTime(1000));
        expect(mock.callsOf('account_check_nickname')).toHaveLength(1);
        expect(screen.getByText(en.validationNicknameInvalid)).toBeTruthy();
    });

    it('sends the fields as typed and hands over the trimmed, lower-cased values', async () => {
        const onRegistered = vi.fn();
        mock.set({ account_register: () => ({ nickname: 'Steve', email: 'steve@example.com', message: 'ok' }) });
        wrap(<RegisterScreen onRegistered={onRegistered} onBack={vi.fn()} />);
        const set = (id: string, value: string) =>
            fireEvent.change(document.getElementById(id) as HTMLInputElement, { target: { value } });
        set('nickname', ' Steve ');
        set('email', 'Steve@Example.COM');
        set('password', 'diamond42');
        set('passwordConfirm', 'diamond42');
        await act(async () => {
            fireEvent.submit(document.querySelector('form')!);
        });
        expect(mock.callsOf('account_register')).toEqual([
            { nickname: ' Steve ', email: 'Steve@Example.COM', password: 'diamond42', passwordConfirm: 'diamond42' },
        ]);
        expect(onRegistered).toHaveBeenCalledWith('Steve', 'steve@example.com');
    });

    it('shows the first failing rule and the server code as a message', async () => {
        mock.set({ account_register: () => Promise.reject('too_many_registrations_from_ip') });
        wrap(<RegisterScreen onRegistered={vi.fn()} onBack={vi.fn()} />);
        const set = (id: string, value: string) =>
            fireEvent.change(document.getElementById(id) as HTMLInputElement, { target: { value } });
        set('nickname', 'ab');
        set('email', 'bad');
        await act(async () => {
            fireEvent.submit(document.querySelector('form')!);
        });
        expect(screen.getByRole('alert').textContent).toBe(en.validationNicknameInvalid);
        set('nickname', 'Alex');
        set('email', 'alex@example.com');
        set('password', 'emerald77');
        set('passwordConfirm', 'emerald77');
        await act(async () => {
            fireEvent.submit(document.querySelector('form')!);
        });
        expect(screen.getByRole('alert').textContent).toBe(en.registrationRateLimited);
    });
});
