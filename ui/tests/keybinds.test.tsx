import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockBridge, type InstalledMock } from '../src/bridge/mock';
import { I18nProvider } from '../src/i18n';
import { TABLES } from '../src/i18n/translate';
import {
    bindingLabel,
    bindingValue,
    conflictingKeys,
    defaultBindings,
    gameKeyName,
    KeyBindingEditor,
    keybindGroups,
    keybindRows,
    loadBindings,
    parseBindingValue,
    visibleRows,
} from '../src/keybinds';
import { UiSoundsProvider } from '../src/sound';

// These render whole screens in jsdom; on a loaded machine that can take longer than the default.
vi.setConfig({ testTimeout: 30_000 });

describe('binding values', () => {
    it('has 62 rows in 9 groups, every row in a known group', () => {
        expect(keybindRows).toHaveLength(62);
        expect(keybindGroups.map((g) => g.id)).toHaveLength(9);
        const ids = new Set(keybindGroups.map((g) => g.id));
        expect(keybindRows.every((r) => ids.has(r.group))).toBe(true);
        expect(new Set(keybindRows.map((r) => r.optionsKey)).size).toBe(62);
    });

    it.each([
        ['key.keyboard.p:CONTROL', { code: 'key.keyboard.p', mods: ['CONTROL'] }, 'Ctrl + P', 'Ctrl + P'],
        ['key.keyboard.a:NONE', { code: 'key.keyboard.a:NONE', mods: [] }, 'A:NONE', 'A:NONE'],
        ['key.keyboard.unknown', { code: 'key.keyboard.unknown', mods: [] }, 'Не назначено', 'Not bound'],
        ['key.keyboard.unknown:ALT', { code: 'key.keyboard.unknown', mods: ['ALT'] }, 'Не назначено', 'Not bound'],
        ['key.keyboard.left.shift', { code: 'key.keyboard.left.shift', mods: [] }, 'LEFT SHIFT', 'LEFT SHIFT'],
        ['key.mouse.right:SHIFT', { code: 'key.mouse.right', mods: ['SHIFT'] }, 'Shift + MOUSE RIGHT', 'Shift + MOUSE RIGHT'],
        ['a:b:ALT', { code: 'a:b', mods: ['ALT'] }, 'Alt + A:B', 'Alt + A:B'],
        ['SHIFT', { code: 'SHIFT', mods: [] }, 'SHIFT', 'SHIFT'],
    ])('%s', (value, binding, ru, en) => {
        expect(parseBindingValue(value)).toEqual(binding);
        expect(bindingValue(parseBindingValue(value))).toBe(value);
        expect(bindingLabel(binding as never, 'ru')).toBe(ru);
        expect(bindingLabel(binding as never, 'uk')).toBe(ru);
        expect(bindingLabel(binding as never, 'en')).toBe(en);
    });

    it('stores an empty code as unbound', () => {
        expect(bindingValue({ code: '', mods: [] })).toBe('key.keyboard.unknown');
    });

    it.each([
        ['Space', 'key.keyboard.space'],
        ['BracketLeft', 'key.keyboard.left.bracket'],
        ['KeyK', 'key.keyboard.k'],
        ['Digit0', 'key.keyboard.0'],
        ['F12', 'key.keyboard.f12'],
        ['ArrowUp', 'key.keyboard.up'],
        ['Numpad7', 'key.keyboard.keypad.7'],
        ['NumpadEnter', 'key.keyboard.keypad.enter'],
        ['F13', null],
        ['ControlLeft', null],
        ['Semicolon', null],
        ['constructor', null],
    ])('gameKeyName(%s)', (code, name) => {
        expect(gameKeyName(code)).toBe(name);
    });
});

describe('conflicts and search', () => {
    it('compares stored values over every entry, shown or not', () => {
        const defaults = conflictingKeys(defaultBindings());
        expect(defaults.has('key_key.jump') && defaults.has('key_key.parcool.WallJump')).toBe(true);
        expect(defaults.has('key_key.tacz.aim.desc')).toBe(true);
        for (const k of ['key_key.quorvaneclient.character', 'key_key.parcool.Enable', 'key_key.parcool.openSetting']) {
            expect(defaults.has(k), k).toBe(false);
        }
        // unbound rows never conflict with one another
        expect(defaults.has('key_tacztweaks.key.bolt')).toBe(false);

        const loaded = loadBindings({ 'key_key.custom': 'key.keyboard.p', 'options_other': 'key.keyboard.p', 'key_key.jump': 5 });
        expect(loaded['options_other']).toBeUndefined();
        expect(loaded['key_key.jump']).toEqual({ code: 'key.keyboard.space', mods: [] });
        const withHidden = conflictingKeys(loaded);
        expect(withHidden.has('key_key.quorvaneclient.character')).toBe(true);
        expect(withHidden.has('key_key.custom')).toBe(true);
    });

    it.each([
        ['parcool', 'all', 'ru', 13],
        ['  JUMP ', 'all', 'en', 2],
        ['', 'vanilla', 'ru', 14],
        ['прыжок', 'all', 'uk', 1],
        ['прыжок', 'all', 'en', 0],
        ['reload', 'parcool', 'en', 0],
    ] as const)('search %j in %s (%s) shows %i rows', (search, group, locale, count) => {
        expect(visibleRows(group, search, locale)).toHaveLength(count);
    });
});

describe('KeyBindingEditor', () => {
    const en = TABLES.en;
    let mock: InstalledMock;

    beforeEach(() => {
        localStorage.clear();
        localStorage.setItem('quorvane_locale', 'en');
        mock = installMockBridge({
            get_locale: () => 'en',
            keybinds_get: () => ({ 'key_key.extra': 'key.keyboard.j' }),
            keybinds_set: () => null,
        });
    });
    afterEach(() => {
        cleanup();
        mock.uninstall();
    });

    const renderEditor = async () => {
        render(
            <I18nProvider>
                <UiSoundsProvider>
                    <KeyBindingEditor />
                </UiSoundsProvider>
            </I18nProvider>,
        );
        await act(async () => undefined);
    };
    // Role queries are slow over the 62-row list in jsdom; plain DOM lookups keep these tests quick.
    const button = (text: string) =>
        [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;
    const row = (key: string) => document.querySelector(`.kb-row[data-key="${key}"]`) as HTMLElement;
    const bindButton = (key: string) => row(key).querySelector('[data-testid="kb-bind"]') as HTMLElement;

    it('captures keys and mouse presses, then saves every entry', async () => {
        await renderEditor();
        const save = button(en.controlsSave);
        expect((save as HTMLButtonElement).disabled).toBe(true);

        fireEvent.click(bindButton('key_key.jump'));
        expect(bindButton('key_key.jump').textContent).toBe(en.controlsPressKey);
        fireEvent.keyDown(window, { key: 'Control', code: 'ControlLeft', ctrlKey: true });
        expect(bindButton('key_key.jump').textContent).toBe(en.controlsPressKey);
        fireEvent.keyDown(window, { key: 'k', code: 'KeyK', ctrlKey: true, shiftKey: true });
        expect(bindButton('key_key.jump').textContent).toBe('Ctrl + K');

        fireEvent.click(bindButton('key_key.chat'));
        fireEvent.keyDown(window, { key: 'Escape', code: 'Escape' });
        expect(bindButton('key_key.chat').textContent).toBe('T');

        fireEvent.click(bindButton('key_key.drop'));
        fireEvent.keyDown(window, { key: 'Delete', code: 'Delete' });
        expect(bindButton('key_key.drop').textContent).toBe('Not bound');

        // A press outside the rows' controls binds the mouse button and does not reach the search field.
        fireEvent.click(bindButton('key_key.inventory'));
        fireEvent.mouseDown(screen.getByPlaceholderText(en.controlsSearch), { button: 0 });
        expect(bindButton('key_key.inventory').textContent).toBe('MOUSE LEFT');

        fireEvent.click(button(en.controlsSave));
        await act(async () => undefined);
        const binds = mock.callsOf('keybinds_set')[0]?.binds as Record<string, string>;
        expect(binds['key_key.jump']).toBe('key.keyboard.k:CONTROL');
        expect(binds['key_key.drop']).toBe('key.keyboard.unknown');
        expect(binds['key_key.inventory']).toBe('key.mouse.left');
        expect(binds['key_key.extra']).toBe('key.keyboard.j');
        expect(Object.keys(binds)).toHaveLength(63);
        expect(screen.getByText(en.controlsSaved)).toBeTruthy();
    });

    it('toggles one modifier at a time, keeps it on unbound rows, and resets to the 62 rows', async () => {
        await renderEditor();
        const alt = () => [...row('key_tacztweaks.key.bolt').querySelectorAll('button')].find((b) => b.textContent === 'Alt')!;
        fireEvent.click(alt());
        expect(bindButton('key_tacztweaks.key.bolt').textContent).toBe('Not bound');
        fireEvent.click(button(en.controlsSave));
        await act(async () => undefined);
        expect((mock.callsOf('keybinds_set')[0]?.binds as Record<string, string>)['key_tacztweaks.key.bolt']).toBe('key.keyboard.unknown:ALT');

        fireEvent.click(button(en.controlsReset));
        expect(screen.queryByText(en.controlsSaved)).toBeNull();
        fireEvent.click(button(en.controlsSave));
        await act(async () => undefined);
        const binds = mock.callsOf('keybinds_set')[1]?.binds as Record<string, string>;
        expect(Object.keys(binds)).toHaveLength(62);
        expect(binds['key_key.parcool.Enable']).toBe('key.keyboard.p:CONTROL');
    });

    it('shows a failed load and a failed save, keeping the changes', async () => {
        mock.set({ keybinds_get: () => Promise.reject('IO: permission denied (os error 13)'), keybinds_set: () => Promise.reject('') });
        await renderEditor();
        expect(screen.getByText('IO: permission denied (os error 13)')).toBeTruthy();
        fireEvent.click(bindButton('key_key.chat'));
        fireEvent.keyDown(window, { key: 'y', code: 'KeyY' });
        fireEvent.click(button(en.controlsSave));
        await act(async () => undefined);
        expect(screen.getByText(en.controlsSaveFailed)).toBeTruthy();
        expect((button(en.controlsSave) as HTMLButtonElement).disabled).toBe(false);
        expect(bindButton('key_key.chat').textContent).toBe('Y');
    });

    it('says when no row matches', async () => {
        await renderEditor();
        fireEvent.change(screen.getByPlaceholderText(en.controlsSearch), { target: { value: 'zzz' } });
        expect(screen.getByText(en.controlsEmpty)).toBeTruthy();
    });
});
