import { useEffect, useState } from 'react';
import { adminGetStats, type AdminStats } from '../bridge';
import { useI18n, type TextKey } from '../i18n';

const CARDS: ReadonlyArray<[TextKey, keyof AdminStats]> = [
    ['adminUsersTotal', 'users_total'],
    ['adminUsersVerified', 'users_verified'],
    ['adminSessionsActive', 'sessions_active'],
    ['adminRegistrations24h', 'registrations_24h'],
];

const ZERO: AdminStats = { users_total: 0, users_verified: 0, sessions_active: 0, registrations_24h: 0 };

export function AdminOverviewTab({ accessToken }: { accessToken: string }) {
    const { t } = useI18n();
    const [stats, setStats] = useState<AdminStats>(ZERO);
    useEffect(() => {
        let alive = true;
        adminGetStats(accessToken).then(
            (s) => alive && setStats(s),
            (e: unknown) => console.error('[admin] stats:', e),
        );
        return () => {
            alive = false;
        };
    }, [accessToken]);
    return (
        <div className="admin-cards">
            {CARDS.map(([label, field]) => (
                <div key={field} className="admin-card">
                    <div className="admin-card-label">{t(label)}</div>
                    <div className="admin-card-value mono">{(stats[field] ?? 0).toLocaleString()}</div>
                </div>
            ))}
        </div>
    );
}
