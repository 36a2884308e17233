import { LogOut, Settings, Shield } from 'lucide-react';
import { AvatarBadge, SoundButton } from '../components';
import { useI18n } from '../i18n';
import { useUiSounds } from '../sound';
import { HOME_TABS, type HomeTab } from './tabs';

export interface HomeHeaderProps {
    name: string;
    avatar: string | null;
    tab: HomeTab;
    isAdmin: boolean;
    onTab: (tab: HomeTab) => void;
    onProfile: () => void;
    onAdmin: () => void;
    onSettings: () => void;
    onLogout: () => void;
}

export function HomeHeader({ name, avatar, tab, isAdmin, onTab, onProfile, onAdmin, onSettings, onLogout }: HomeHeaderProps) {
    const { t } = useI18n();
    const { play } = useUiSounds();
    return (
        <header className="home-header animate-panel-in">
            <div className="home-header-left">
                <button
                    type="button"
                    className="profile-chip"
                    aria-label={t('profileOpen')}
                    onClick={() => {
                        play('click');
                        onProfile();
                    }}
                >
                    <AvatarBadge src={avatar} name={name} size={34} />
                    <span className="profile-chip-name">{name}</span>
                </button>
            </div>
            <nav className="hub-tabs" aria-label="Hub">
                {HOME_TABS.map((item) => (
                    <button
                        key={item.id}
                        type="button"
                        className={`hub-tab${item.id === tab ? ' hub-tab-active' : ''}`}
                        aria-current={item.id === tab ? 'page' : undefined}
                        onClick={() => {
                            if (item.id === tab) return;
                            play('tab');
                            onTab(item.id);
                        }}
                    >
                        {t(item.label)}
                    </button>
                ))}
            </nav>
            <div className="home-header-right">
                {isAdmin && (
                    <SoundButton variant="ghost" size="icon" className="header-btn" aria-label={t('adminPanel')} data-tooltip={t('adminPanel')} onClick={onAdmin}>
                        <Shield size={18} />
                    </SoundButton>
                )}
                <SoundButton variant="ghost" size="icon" className="header-btn" aria-label={t('settings')} data-tooltip={t('settings')} onClick={onSettings}>
                    <Settings size={18} />
                </SoundButton>
                <SoundButton variant="ghost" size="icon" className="header-btn" aria-label={t('logout')} data-tooltip={t('logout')} data-tooltip-side="below-end" onClick={onLogout}>
                    <LogOut size={18} />
                </SoundButton>
            </div>
        </header>
    );
}
