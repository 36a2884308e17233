import './settings.css';
import { useEffect, useRef, useState } from 'react';
import { Settings, X } from 'lucide-react';
import { getGameServerInfo, getInstallDir, getQuickJoin, setQuickJoin as saveQuickJoin, setRamGb } from '../bridge';
import { ModalDialog, SoundButton } from '../components';
import { useI18n } from '../i18n';
import { useUiSounds } from '../sound';
import { AvatarSection, LanguageSection, MemorySection, QuickJoinSection, RepairSection, SoundsSection } from './sections';
import { useAvatarEditor } from './useAvatarEditor';
import { useRepair } from './useRepair';

export interface SettingsDialogProps {
    open: boolean;
    onOpenChange: (open: boolean) => void;
    ram: number;
    maxRam: number;
    totalRam: number;
    onRamChange: (gb: number) => void;
    profileUuid: string | null;
    userUuid: string | null;
    username: string;
    onAvatarChange: () => void;
    /** The home screen's launch or running game: the client files must not be rewritten under it. */
    repairBlocked?: boolean;
}

export function SettingsDialog(props: SettingsDialogProps) {
    const { open, onOpenChange, ram, maxRam, totalRam, onRamChange, profileUuid, userUuid, username, onAvatarChange } = props;
    const { t } = useI18n();
    const { play } = useUiSounds();
    const [installDir, setInstallDir] = useState('');
    const [quickJoin, setQuickJoin] = useState(true);
    const [server, setServer] = useState('');
    const avatar = useAvatarEditor(userUuid, onAvatarChange);
    const repair = useRepair(profileUuid);

    const reloadAvatar = useRef(avatar.reload);
    reloadAvatar.current = avatar.reload;
    const clearAvatarError = useRef(avatar.clearError);
    clearAvatarError.current = avatar.clearError;

    useEffect(() => {
        if (!open) return;
        play('whoosh');
        getInstallDir().then(setInstallDir, (e: unknown) => console.error('[settings] install dir:', e));
        getQuickJoin().then(
            (v) => setQuickJoin(v !== false),
            () => setQuickJoin(true),
        );
        getGameServerInfo().then(
            (info) => setServer(info && info.host ? `${info.host}:${info.port}` : ''),
            () => setServer(''),
        );
        clearAvatarError.current();
        reloadAvatar.current();
    }, [open, play]);

    if (!open) return null;
    const close = () => onOpenChange(false);

    const changeQuickJoin = (v: boolean) => {
        setQuickJoin(v);
        play('toggle');
        saveQuickJoin(v).catch(() => undefined);
    };
    const changeRam = (v: number) => {
        play('tab');
        onRamChange(v);
        setRamGb(v).catch(() => undefined);
    };

    return (
        <ModalDialog onClose={close} layer={1} className="settings-dialog" labelledBy="settings-title">
            <div className="dialog-head settings-head">
                <span className="dialog-icon" aria-hidden>
                    <Settings size={20} />
                </span>
                <div className="dialog-head-text">
                    <h2 id="settings-title" className="dialog-title">
                        {t('settingsTitle')}
                    </h2>
                    <p className="dialog-subtitle">{t('settingsSubtitle')}</p>
                </div>
                <button type="button" className="dialog-close" aria-label={t('closeSettings')} onClick={close}>
                    <X size={16} />
                </button>
            </div>
            <div className="settings-body">
                {userUuid && <AvatarSection editor={avatar} username={username} />}
                <LanguageSection />
                <SoundsSection />
                <QuickJoinSection quickJoin={quickJoin} server={server} onChange={changeQuickJoin} />
                <MemorySection ram={ram} maxRam={maxRam} totalRam={totalRam} installDir={installDir} onChange={changeRam} />
                <RepairSection repair={repair} blocked={props.repairBlocked === true} />
            </div>
            <div className="settings-foot">
                <SoundButton className="btn-block" onClick={close}>
                    {t('settingsDone')}
                </SoundButton>
            </div>
        </ModalDialog>
    );
}
