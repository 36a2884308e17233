import { useState } from 'react';
import { ArrowLeft, LayoutDashboard, Monitor, Newspaper, Shield, Users } from 'lucide-react';
import { SoundButton } from '../components';
import { useI18n, type TextKey } from '../i18n';
import { AdminNewsTab } from './AdminNewsTab';
import { AdminOverviewTab } from './AdminOverviewTab';
import { AdminSessionsTab } from './AdminSessionsTab';
import { AdminUsersTab } from './AdminUsersTab';
import './admin.css';

export type AdminTab = 'overview' | 'users' | 'sessions' | 'news';

const TABS: ReadonlyArray<[AdminTab, TextKey, typeof Users]> = [
    ['overview', 'adminTabOverview', LayoutDashboard],
    ['users', 'adminTabUsers', Users],
    ['sessions', 'adminTabSessions', Monitor],
    ['news', 'adminTabNews', Newspaper],
];

export interface AdminPanelProps {
    accessToken: string;
    onBack: () => void;
}

export function AdminPanel({ accessToken, onBack }: AdminPanelProps) {
    const { t } = useI18n();
    const [tab, setTab] = useState<AdminTab>('overview');
    return (
        <div className="admin-panel animate-panel-in" data-testid="admin-panel">
            <header className="admin-header">
                <h1 className="admin-title with-icon">
                    <Shield size={20} aria-hidden />
                    {t('adminPanel')}
                </h1>
                <SoundButton variant="outline" size="sm" onClick={onBack}>
                    <ArrowLeft size={14} aria-hidden />
                    {t('adminBack')}
                </SoundButton>
            </header>
            <nav className="admin-tabs">
                {TABS.map(([id, label, Icon]) => (
                    <SoundButton
                        key={id}
                        variant={id === tab ? 'secondary' : 'ghost'}
                        size="sm"
                        className={id === tab ? 'admin-tab-active' : undefined}
                        aria-pressed={id === tab}
                        sound="tab"
                        onClick={() => setTab(id)}
                    >
                        <Icon size={14} aria-hidden />
                        {t(label)}
                    </SoundButton>
                ))}
            </nav>
            <div className="admin-content">
                {tab === 'overview' && <AdminOverviewTab accessToken={accessToken} />}
                {tab === 'users' && <AdminUsersTab accessToken={accessToken} />}
                {tab === 'sessions' && <AdminSessionsTab accessToken={accessToken} />}
                {tab === 'news' && <AdminNewsTab accessToken={accessToken} />}
            </div>
        </div>
    );
}
