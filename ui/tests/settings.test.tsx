import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockBridge, type InstalledMock } from '../src/bridge/mock';
import { I18nProvider } from '../src/i18n';
import { TABLES } from '../src/i18n/translate';
import { dataUrlBase64, PlayerProfileDialog, SettingsDialog, type SettingsDialogProps } from '../src/settings';
import { UiSoundsProvider } from '../src/sound';

// These render whole screens in jsdom; on a loaded machine that can take longer than the default.
vi.setConfig({ testTimeout: 30_000 });

const en = TABLES.en;
let mock: InstalledMock;

beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.clear();
    localStorage.setItem('quorvane_locale', 'en');
    mock = installMockBridge({
        get_locale: () => 'en',
        get_install_dir: () => '/data/Project Quorvane',
        get_quick_join: () => Promise.reject('IO: broken'),
        get_game_server_info: () => ({ host: 'play.example', port: 25565 }),
        profile_get_avatar_data: () => null,
        profile_set_avatar: () => '/avatars/u-1.png',
        set_ram_gb: () => Promise.reject('IO: read-only'),
        set_quick_join: () => null,
        gravit_repair: () => Promise.reject(''),
    });
});

afterEach(() => {
    cleanup();
    mock.uninstall();
});

const settle = () => act(async () => undefined);

function Dialog(over: Partial<SettingsDialogProps>) {
    return (
        <I18nProvider>
            <UiSoundsProvider>
                <SettingsDialog
                    open
                    onOpenChange={() => undefined}
                    ram={6}
                    maxRam={6}
                    totalRam={8}
                    onRamChange={() => undefined}
                    profileUuid={null}
                    userUuid="u-1"
                    username="@lead"
                    onAvatarChange={() => undefined}
                    {...over}
                />
            </UiSoundsProvider>
        </I18nProvider>
    );
}

const pick = async (size: number) => {
    const input = screen.getByTestId('avatar-file') as HTMLInputElement;
    const file = new File([new Uint8Array(size)], 'me.png', { type: 'image/png' });
    await act(async () => {
        fireEvent.change(input, { target: { files: [file] } });
    });
    await act(async () => new Promise((r) => setTimeout(r, 20)));
};

describe('SettingsDialog', () => {
    it('takes the Base64 part of a data URL', () => {
        expect(dataUrlBase64('data:image/png;base64,AAAA')).toBe('AAAA');
        expect(dataUrlBase64('AAAA')).toBe('AAAA');
    });

    it('sends a 2 MiB picture and refuses one byte more without calling the native side', async () => {
        const changed = vi.fn();
        render(<Dialog onAvatarChange={changed} />);
        await settle();
        await pick(2 * 1024 * 1024 + 1);
        expect(screen.getByText(en.settingsAvatarTooLarge)).toBeTruthy();
        expect(mock.callsOf('profile_set_avatar')).toHaveLength(0);
        await pick(2 * 1024 * 1024);
        expect(mock.callsOf('profile_set_avatar')).toHaveLength(1);
        expect(mock.callsOf('profile_set_avatar')[0]?.uuid).toBe('u-1');
        expect(screen.queryByText(en.settingsAvatarTooLarge)).toBeNull();
        expect(changed).toHaveBeenCalledTimes(1);
    });

    it('offers the presets up to the maximum and saves every memory change at once', async () => {
        const onRam = vi.fn();
        render(<Dialog onRamChange={onRam} />);
        await settle();
        const presets = screen.getAllByRole('button', { name: /^\d+ GB$/ }).map((b) => b.textContent);
        expect(presets).toEqual(['4 GB', '6 GB']);
        fireEvent.change(screen.getByRole('slider', { name: en.settingsMemory }), { target: { value: '3' } });
        fireEvent.click(screen.getByRole('button', { name: '4 GB' }));
        expect(onRam.mock.calls.map((c) => c[0])).toEqual([3, 4]);
        expect(mock.callsOf('set_ram_gb')).toEqual([{ ramGb: 3 }, { ramGb: 4 }]);
    });

    it('shows quick join on after a failed read and the server after the hint', async () => {
        render(<Dialog />);
        await settle();
        expect(screen.getByRole('switch', { name: en.settingsQuickJoin }).getAttribute('aria-checked')).toBe('true');
        expect(screen.getByText(`${en.settingsQuickJoinHint} (play.example:25565)`)).toBeTruthy();
        expect(screen.getByText('/data/Project Quorvane')).toBeTruthy();
    });

    it('repairs without a profile and shows the fallback text for an empty failure', async () => {
        render(<Dialog />);
        await settle();
        fireEvent.click(screen.getByRole('button', { name: en.repairAction }));
        await settle();
        expect(mock.callsOf('gravit_repair')).toEqual([{}]);
        expect(screen.getByText(en.repairFail)).toBeTruthy();
    });

    it('keeps a successful repair across closing and opening, and refuses it while the game runs', async () => {
        mock.set({ gravit_repair: () => null });
        const { rerender } = render(<Dialog profileUuid="p-1" />);
        await settle();
        fireEvent.click(screen.getByRole('button', { name: en.repairAction }));
        await settle();
        expect(mock.callsOf('gravit_repair')).toEqual([{ profileUuid: 'p-1' }]);
        rerender(<Dialog profileUuid="p-1" open={false} />);
        expect(screen.queryByText(en.settingsTitle)).toBeNull();
        rerender(<Dialog profileUuid="p-1" repairBlocked />);
        await settle();
        const button = screen.getByRole('button', { name: en.repairOk }) as HTMLButtonElement;
        expect(button.disabled).toBe(true);
    });
});

describe('PlayerProfileDialog', () => {
    it('opens on the stats tab with a dash per row, and the inventory has 24 slots', () => {
        const onClose = vi.fn();
        render(
            <I18nProvider>
                <UiSoundsProvider>
                    <PlayerProfileDialog username="steve" avatarUrl={null} balanceLabel="Balance 0" onClose={onClose} />
                </UiSoundsProvider>
            </I18nProvider>,
        );
        expect(screen.getAllByText('—')).toHaveLength(8);
        expect(screen.getByText('S')).toBeTruthy();
        fireEvent.click(screen.getByRole('tab', { name: en.profileTabInventory }));
        expect(screen.getByTestId('inventory-grid').children).toHaveLength(24);
        fireEvent.keyDown(window, { key: 'Escape' });
        expect(onClose).toHaveBeenCalled();
    });
});
