import { useState } from 'react';
import { Search, Trash2, UserX } from 'lucide-react';
import { adminDeleteUser, adminListUsers, adminRevokeUserSessions, adminUpdateUser, type AdminUserRow } from '../bridge';
import { SoundButton } from '../components';
import { useI18n } from '../i18n';
import { AdminFlagToggle, ErrorLine, Pager, RefreshButton } from './parts';
import { useAdminList } from './useAdminList';

type Flag = 'emailVerified' | 'isAdmin' | 'isBanned';

export function AdminUsersTab({ accessToken }: { accessToken: string }) {
    const { t } = useI18n();
    const [page, setPage] = useState(1);
    const [search, setSearch] = useState('');
    const list = useAdminList(() => adminListUsers(accessToken, search === '' ? null : search, page), [accessToken, page, search]);

    const toggle = (row: AdminUserRow, flag: Flag, current: boolean) => {
        const next = !current;
        void list.act(() =>
            adminUpdateUser(
                accessToken,
                row.id,
                flag === 'emailVerified' ? next : null,
                flag === 'isAdmin' ? next : null,
                flag === 'isBanned' ? next : null,
            ),
        );
    };
    const remove = (row: AdminUserRow) => {
        if (!window.confirm(t('adminDeleteUserConfirm', { name: row.username }))) return;
        void list.act(() => adminDeleteUser(accessToken, row.id));
    };

    const rows = list.data?.items ?? [];
    return (
        <div className="admin-tab">
            <div className="admin-toolbar">
                <div className="input-wrap admin-search">
                    <Search className="input-icon" size={15} aria-hidden />
                    <input
                        className="input"
                        value={search}
                        placeholder={t('adminSearchUsers')}
                        aria-label={t('adminSearchUsers')}
                        onChange={(e) => {
                            setSearch(e.target.value);
                            setPage(1);
                        }}
                    />
                </div>
                <RefreshButton loading={list.loading} onClick={list.reload} />
            </div>
            <ErrorLine text={list.error} />
            <div className="admin-table-wrap">
                <table className="admin-table">
                    <thead>
                        <tr>
                            <th>{t('nickname')}</th>
                            <th>{t('email')}</th>
                            <th>{t('adminVerified')}</th>
                            <th>{t('adminRole')}</th>
                            <th>{t('adminBanned')}</th>
                            <th>{t('adminActions')}</th>
                        </tr>
                    </thead>
                    <tbody>
                        {rows.map((row) => (
                            <tr key={row.id} data-user={row.username}>
                                <td className="admin-strong">{row.username}</td>
                                <td className="muted">{row.email}</td>
                                <td>
                                    <AdminFlagToggle label={`${t('adminVerified')} ${row.username}`} on={row.email_verified} onToggle={() => toggle(row, 'emailVerified', row.email_verified)} />
                                </td>
                                <td>
                                    <AdminFlagToggle label={`${t('adminRole')} ${row.username}`} on={row.is_admin} onToggle={() => toggle(row, 'isAdmin', row.is_admin)} />
                                </td>
                                <td>
                                    <AdminFlagToggle label={`${t('adminBanned')} ${row.username}`} danger on={row.is_banned} onToggle={() => toggle(row, 'isBanned', row.is_banned)} />
                                </td>
                                <td className="admin-actions">
                                    <SoundButton
                                        variant="ghost"
                                        size="icon-sm"
                                        data-tooltip={t('adminRevokeSessions')}
                                        data-tooltip-side="left"
                                        aria-label={t('adminRevokeSessions')}
                                        onClick={() => void list.act(() => adminRevokeUserSessions(accessToken, row.id))}
                                    >
                                        <UserX size={15} />
                                    </SoundButton>
                                    <SoundButton variant="ghost" size="icon-sm" className="danger-icon" data-tooltip={t('adminDelete')} data-tooltip-side="left" aria-label={t('adminDelete')} onClick={() => remove(row)}>
                                        <Trash2 size={15} />
                                    </SoundButton>
                                </td>
                            </tr>
                        ))}
                    </tbody>
                </table>
            </div>
            <Pager page={page} total={list.data?.total ?? 0} onPage={setPage} />
        </div>
    );
}
