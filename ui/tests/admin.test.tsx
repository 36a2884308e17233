import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AdminPanel, multiDeviceUsers, pageCount, shortenToken } from '../src/admin';
import type { AdminSessionRow } from '../src/bridge';
import { installMockBridge, type InstalledMock } from '../src/bridge/mock';
import { I18nProvider } from '../src/i18n';
import { TABLES } from '../src/i18n/translate';
import { UiSoundsProvider } from '../src/sound';

// These render whole screens in jsdom; on a loaded machine that can take longer than the default.
vi.setConfig({ testTimeout: 30_000 });

describe('admin rules', () => {
    it.each([
        [0, 1],
        [1, 1],
        [50, 1],
        [51, 2],
        [250, 5],
    ])('%i rows give %i pages', (total, pages) => {
        expect(pageCount(total)).toBe(pages);
    });

    it.each([
        ['abcdef…wxyz', 'abcdef…wxyz'],
        ['0123456789abcdefghijklmnopqrstuvwxyzABCD', '012345…ABCD'],
        ['0123456789ab', '…'],
        ['0123456789abc', '012345…9abc'],
        ['', '…'],
        [null, '…'],
    ])('token %j shows as %j', (token, shown) => {
        expect(shortenToken(token)).toBe(shown);
    });

    it('flags users whose sessions on this page come from several MAC addresses', () => {
        const row = (user_id: number, mac_address: string | null): AdminSessionRow => ({
            id: Math.random(),
            user_id,
            username: `u${user_id}`,
            access_token: 'x',
            server_id: null,
            expire_at: '',
            mac_address,
            ip_address: null,
        });
        const flagged = multiDeviceUsers([
            row(1, 'AA'),
            row(1, 'BB'),
            row(2, 'CC'),
            row(2, 'CC'),
            row(3, 'DD'),
            row(3, null),
            row(3, ''),
        ]);
        expect([...flagged]).toEqual([1]);
    });
});

describe('AdminPanel', () => {
    const en = TABLES.en;
    let mock: InstalledMock;
    const users = {
        page: 1,
        total: 2,
        items: [
            { id: 7, username: 'Alex', email: 'a@x', email_verified: true, is_admin: false, is_banned: true, created_at: '' },
            { id: 8, username: 'Sam', email: 's@x', email_verified: false, is_admin: false, is_banned: false, created_at: '' },
        ],
    };

    beforeEach(() => {
        vi.spyOn(console, 'error').mockImplementation(() => undefined);
        localStorage.setItem('quorvane_locale', 'en');
        mock = installMockBridge({
            get_locale: () => 'en',
            admin_get_stats: () => ({ users_total: 3, users_verified: 2, sessions_active: 1, registrations_24h: 0 }),
            admin_list_users: () => users,
            admin_update_user: () => users.items[0],
            admin_delete_user: () => null,
            admin_list_news: () => [],
            admin_create_news: () => Promise.reject('Заполните все поля новости.'),
        });
    });
    afterEach(() => {
        cleanup();
        mock.uninstall();
    });

    const open = async (tab: string) => {
        render(
            <I18nProvider>
                <UiSoundsProvider>
                    <AdminPanel accessToken="tok" onBack={() => undefined} />
                </UiSoundsProvider>
            </I18nProvider>,
        );
        await act(async () => undefined);
        fireEvent.click(screen.getByRole('button', { name: tab }));
        await act(async () => undefined);
    };

    it('sends only the pressed flag, searches from page 1 and leaves an empty search out', async () => {
        await open(en.adminTabUsers);
        expect(mock.callsOf('admin_list_users')[0]).toEqual({ accessToken: 'tok', page: 1 });
        fireEvent.click(screen.getByRole('button', { name: `${en.adminBanned} Alex` }));
        await act(async () => undefined);
        expect(mock.callsOf('admin_update_user')).toEqual([{ accessToken: 'tok', id: 7, isBanned: false }]);
        expect(mock.callsOf('admin_list_users')).toHaveLength(2);

        const search = screen.getByPlaceholderText(en.adminSearchUsers);
        fireEvent.change(search, { target: { value: 'a' } });
        fireEvent.change(search, { target: { value: '' } });
        await act(async () => undefined);
        const listed = mock.callsOf('admin_list_users');
        expect(listed.at(-2)).toEqual({ accessToken: 'tok', search: 'a', page: 1 });
        expect(listed.at(-1)).toEqual({ accessToken: 'tok', page: 1 });
    });

    it('deletes only after confirmation and shows a refused action in the error line', async () => {
        const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
        await open(en.adminTabUsers);
        const deletes = screen.getAllByRole('button', { name: en.adminDelete });
        fireEvent.click(deletes[1]!);
        expect(confirm).toHaveBeenCalledWith('Delete user Sam?');
        expect(mock.callsOf('admin_delete_user')).toHaveLength(0);

        confirm.mockReturnValue(true);
        mock.set({ admin_delete_user: () => Promise.reject('Нельзя удалить свой аккаунт.') });
        fireEvent.click(deletes[0]!);
        await act(async () => undefined);
        expect(mock.callsOf('admin_delete_user')).toEqual([{ accessToken: 'tok', id: 7 }]);
        expect(screen.getByRole('alert').textContent).toBe('Нельзя удалить свой аккаунт.');
        expect(screen.getByText('Sam')).toBeTruthy();
    });

    it('keeps the news editor open with its values when the site refuses', async () => {
        await open(en.adminTabNews);
        fireEvent.click(screen.getByRole('button', { name: en.adminNewsCreate }));
        fireEvent.change(screen.getByPlaceholderText(en.adminNewsTag), { target: { value: 'patch' } });
        fireEvent.click(screen.getByRole('button', { name: en.adminSave }));
        await act(async () => undefined);
        expect(mock.callsOf('admin_create_news')).toEqual([{ accessToken: 'tok', tag: 'patch', title: '', body: '', isPublished: false }]);
        expect(screen.getByRole('alert').textContent).toBe('Заполните все поля новости.');
        expect((screen.getByPlaceholderText(en.adminNewsTag) as HTMLInputElement).value).toBe('patch');
    });
});
