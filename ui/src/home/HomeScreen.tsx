import { useCallback, useEffect, useState } from 'react';
import { AdminPanel } from '../admin';
import {
    adminGetMe,
    getMemoryLimits,
    getRamGb,
    gravitLogout,
    profileGetAvatarData,
    sessionAccessToken,
    type MemoryLimits,
    type SessionRecord,
} from '../bridge';
import { useI18n } from '../i18n';
import { KeyBindingEditor } from '../keybinds';
import { CrashDialog, DiskSpaceDialog, LaunchErrorPanel } from '../launch';
import { PlayerProfileDialog, SettingsDialog } from '../settings';
import { BackgroundSlideshow } from './BackgroundSlideshow';
import { ComingSoonPanel } from './ComingSoonPanel';
import { DeployProgressPanel } from './DeployProgressPanel';
import { displayName, PLACEHOLDER_PROGRESS } from './format';
import { HomeHeader } from './HomeHeader';
import { TitleArt } from './TitleArt';
import { PlayButton, playState, StatusChips } from './PlayArea';
import { HOME_TABS, type HomeTab } from './tabs';
import { useLaunchControl } from './useLaunchControl';
import { usePresence } from './usePresence';
import { useServerPoll } from './useServerPoll';
import './home.css';

export interface HomeScreenProps {
    user: SessionRecord;
    onLogout: () => void;
}

const DEFAULT_LIMITS: MemoryLimits = { total_gb: 8, max_gb: 6, recommended_gb: 6 };
// The balance is not served yet; the line always shows zero.
const BALANCE = 0;

export function HomeScreen({ user, onLogout }: HomeScreenProps) {
    const { t } = useI18n();
    const [settingsOpen, setSettingsOpen] = useState(false);
    const [profileOpen, setProfileOpen] = useState(false);
    const [ram, setRam] = useState(6);
    const [limits, setLimits] = useState<MemoryLimits>(DEFAULT_LIMITS);
    const [isAdmin, setIsAdmin] = useState(false);
    const [view, setView] = useState<'dashboard' | 'admin'>('dashboard');
    const [avatar, setAvatar] = useState<string | null>(null);
    const [tab, setTab] = useState<HomeTab>('home');

    const name = displayName(user.username);
    const token = sessionAccessToken(user);
    const { status, profile } = useServerPoll();
    const game = useLaunchControl(profile, ram);
    usePresence(game.launching, game.inGame, name);

    useEffect(() => {
        let alive = true;
        getMemoryLimits()
            .then((l) => {
                if (!alive) return;
                setLimits(l);
                return getRamGb().then((gb) => alive && setRam(gb));
            })
            .catch((e: unknown) => console.error('[home] memory settings:', e));
        return () => {
            alive = false;
        };
    }, []);

    const [avatarVersion, setAvatarVersion] = useState(0);
    useEffect(() => {
        let alive = true;
        if (!user.uuid) {
            setAvatar(null);
            return;
        }
        profileGetAvatarData(user.uuid).then(
            (url) => alive && setAvatar(typeof url === 'string' && url ? url : null),
            () => alive && setAvatar(null),
        );
        return () => {
            alive = false;
        };
    }, [user.uuid, avatarVersion]);

    useEffect(() => {
        let alive = true;
        adminGetMe(token).then(
            (me) => alive && setIsAdmin(me?.is_admin === true),
            () => alive && setIsAdmin(false),
        );
        return () => {
            alive = false;
        };
    }, [token, user.username]);

    const logout = useCallback(async () => {
        await gravitLogout().catch(() => undefined);
        onLogout();
    }, [onLogout]);

    const onAvatarChange = useCallback(() => setAvatarVersion((v) => v + 1), []);
    const backToDashboard = useCallback(() => setView('dashboard'), []);

    if (view === 'admin') return <AdminPanel accessToken={token} onBack={backToDashboard} />;

    const state = playState(game.launching, game.inGame, game.repairing);
    const repairBlocked = game.launching || game.inGame;
    const tabLabel = HOME_TABS.find((x) => x.id === tab)?.label ?? 'navHome';

    return (
        <div className="home-screen" data-testid="home-screen">
            <BackgroundSlideshow />
            <HomeHeader
                name={name}
                avatar={avatar}
                tab={tab}
                isAdmin={isAdmin}
                onTab={setTab}
                onProfile={() => setProfileOpen(true)}
                onAdmin={() => setView('admin')}
                onSettings={() => setSettingsOpen(true)}
                onLogout={logout}
            />
            <div className="home-body">
                {tab === 'home' && (
                    <div className="home-hero animate-panel-in-delay-1">
                        <TitleArt alt={t('appName')} />
                        <div className="play-column">
                            {game.launching && <DeployProgressPanel progress={game.progress ?? PLACEHOLDER_PROGRESS} />}
                            {game.errorText && (
                                <LaunchErrorPanel
                                    text={game.errorText}
                                    launching={game.launching}
                                    repairBlocked={repairBlocked}
                                    onRetry={() => game.startLaunch(false)}
                                    onRepair={game.startRepair}
                                    onSettings={() => setSettingsOpen(true)}
                                />
                            )}
                            <PlayButton state={state} onPlay={() => game.startLaunch(false)} />
                            <StatusChips status={status} />
                        </div>
                    </div>
                )}
                {tab === 'controls' && <KeyBindingEditor />}
                {tab !== 'home' && tab !== 'controls' && <ComingSoonPanel key={tab} label={tabLabel} />}
            </div>

            <SettingsDialog
                open={settingsOpen}
                onOpenChange={setSettingsOpen}
                ram={ram}
                maxRam={limits.max_gb}
                totalRam={limits.total_gb}
                onRamChange={setRam}
                profileUuid={profile}
                userUuid={user.uuid || null}
                username={user.username}
                onAvatarChange={onAvatarChange}
                repairBlocked={repairBlocked}
            />
            {profileOpen && (
                <PlayerProfileDialog
                    username={name}
                    avatarUrl={avatar}
                    balanceLabel={t('balanceLine', { balance: BALANCE.toLocaleString() })}
                    onClose={() => setProfileOpen(false)}
                />
            )}
            {game.disk && (
                <DiskSpaceDialog
                    shortage={game.disk}
                    onCancel={game.clearDisk}
                    onContinue={() => {
                        game.clearDisk();
                        game.startLaunch(true);
                    }}
                />
            )}
            {game.crash && (
                <CrashDialog
                    crash={game.crash}
                    onClose={game.clearCrash}
                    onRetry={() => {
                        game.clearCrash();
                        game.startLaunch(false);
                    }}
                    onRepair={() => {
                        game.clearCrash();
                        game.startRepair();
                    }}
                />
            )}
        </div>
    );
}
