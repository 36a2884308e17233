import { useState } from 'react';
import { ShieldAlert, Trash2 } from 'lucide-react';
import { adminListSessions, adminRevokeSession } from '../bridge';
import { SoundButton } from '../components';
import { useI18n } from '../i18n';
import { ErrorLine, Pager, RefreshButton } from './parts';
import { dash, formatExpiry, multiDeviceUsers, shortenToken } from './rules';
import { useAdminList } from './useAdminList';

export const MULTI_DEVICE_LABEL = 'Несколько устройств у одного аккаунта';

export function AdminSessionsTab({ accessToken }: { accessToken: string }) {
    const { t } = useI18n();
    const [page, setPage] = useState(1);
    const list = useAdminList(() => adminListSessions(accessToken, null, page), [accessToken, page]);
    const rows = list.data?.items ?? [];
    const flagged = multiDeviceUsers(rows);
    return (
        <div className="admin-tab">
            <div className="admin-toolbar">
                <RefreshButton loading={list.loading} onClick={list.reload} />
            </div>
            <ErrorLine text={list.error} />
            <div className="admin-table-wrap">
                <table className="admin-table">
                    <thead>
                        <tr>
                            <th>{t('nickname')}</th>
                            <th>{t('adminToken')}</th>
                            <th>MAC</th>
                            <th>IP</th>
                            <th>{t('adminServer')}</th>
                            <th>{t('adminExpires')}</th>
                            <th aria-label="" />
                        </tr>
                    </thead>
                    <tbody>
                        {rows.map((row) => {
                            const warn = flagged.has(row.user_id);
                            return (
                                <tr key={row.id} data-session={row.id}>
                                    <td className="admin-strong">
                                        <span className="with-icon">
                                            {row.username}
                                            {warn && <ShieldAlert size={14} className="warn-icon" role="img" aria-label={MULTI_DEVICE_LABEL} />}
                                        </span>
                                    </td>
                                    <td className="mono small">{shortenToken(row.access_token)}</td>
                                    <td className={`mono small${warn ? ' warn-text' : ''}`}>{dash(row.mac_address)}</td>
                                    <td className="mono small">{dash(row.ip_address)}</td>
                                    <td className="small">{dash(row.server_id)}</td>
                                    <td className="small">{formatExpiry(row.expire_at)}</td>
                                    <td className="admin-actions">
                                        <SoundButton
                                            variant="ghost"
                                            size="icon-sm"
                                            className="danger-icon"
                                            data-tooltip={t('adminDelete')}
                                            data-tooltip-side="left"
                                            aria-label={t('adminDelete')}
                                            onClick={() => void list.act(() => adminRevokeSession(accessToken, row.id))}
                                        >
                                            <Trash2 size={15} />
                                        </SoundButton>
                                    </td>
                                </tr>
                            );
                        })}
                    </tbody>
                </table>
            </div>
            <Pager page={page} total={list.data?.total ?? 0} onPage={setPage} />
        </div>
    );
}
