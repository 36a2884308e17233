import './settings.css';
import { useState } from 'react';
import { Backpack, Construction, X } from 'lucide-react';
import { AvatarBadge, ModalDialog, SoundButton } from '../components';
import { useI18n, type TextKey } from '../i18n';
import { useUiSounds } from '../sound';

export const PROFILE_STATS: TextKey[] = [
    'profileStatLevel',
    'profileStatClass',
    'profileStatKills',
    'profileStatDeaths',
    'profileStatKd',
    'profileStatPlaytime',
    'profileStatExtractionsions',
    'profileStatClan',
];
export const INVENTORY_SLOTS = 24;

type ProfileTab = 'stats' | 'inventory';

export interface PlayerProfileDialogProps {
    username: string;
    avatarUrl: string | null;
    balanceLabel: string;
    onClose: () => void;
}

export function PlayerProfileDialog({ username, avatarUrl, balanceLabel, onClose }: PlayerProfileDialogProps) {
    const { t } = useI18n();
    const { play } = useUiSounds();
    const [tab, setTab] = useState<ProfileTab>('stats');
    const choose = (next: ProfileTab) => {
        if (next === tab) return;
        play('tab');
        setTab(next);
    };
    return (
        <ModalDialog onClose={onClose} layer={2} className="profile-dialog" labelledBy="profile-title">
            <div className="dialog-head">
                <AvatarBadge src={avatarUrl} name={username} size={52} />
                <div className="dialog-head-text">
                    <h2 id="profile-title" className="dialog-title">
                        {username}
                    </h2>
                    <p className="profile-balance">{balanceLabel}</p>
                </div>
                <button type="button" className="dialog-close" aria-label={t('profileClose')} onClick={onClose}>
                    <X size={16} />
                </button>
            </div>
            <div className="profile-tabs" role="tablist">
                {(['stats', 'inventory'] as const).map((id) => (
                    <button
                        key={id}
                        type="button"
                        role="tab"
                        aria-selected={tab === id}
                        className={`profile-tab${tab === id ? ' profile-tab-active' : ''}`}
                        onClick={() => choose(id)}
                    >
                        {t(id === 'stats' ? 'profileTabStats' : 'profileTabInventory')}
                    </button>
                ))}
            </div>
            <div className="profile-content">
                <span className="soon-badge">
                    <Construction size={13} aria-hidden />
                    {t('comingSoonBadge')}
                </span>
                {tab === 'stats' ? (
                    <dl className="profile-stats">
                        {PROFILE_STATS.map((key) => (
                            <div key={key} className="profile-stat">
                                <dt>{t(key)}</dt>
                                <dd>—</dd>
                            </div>
                        ))}
                    </dl>
                ) : (
                    <div className="inventory">
                        <div className="inventory-head">
                            <Backpack size={18} aria-hidden />
                            <div>
                                <div className="inventory-title">{t('profileInventoryTitle')}</div>
                                <p className="settings-hint">{t('profileInventoryHint')}</p>
                            </div>
                        </div>
                        <div className="inventory-grid" data-testid="inventory-grid">
                            {Array.from({ length: INVENTORY_SLOTS }, (_, i) => (
                                <span key={i} className="inventory-slot" />
                            ))}
                        </div>
                    </div>
                )}
            </div>
            <div className="settings-foot">
                <SoundButton variant="outline" className="btn-block" onClick={onClose}>
                    {t('profileClose')}
                </SoundButton>
            </div>
        </ModalDialog>
    );
}
