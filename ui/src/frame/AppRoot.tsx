import { useCallback, useEffect, useRef, useState } from 'react';
import { ForgotPasswordScreen, RegisterScreen, VerifyEmailScreen } from '../account';
import { LoginScreen, OnboardingScreen } from '../auth';
import { installDevtoolsShortcut, runBootSequence, type BootPhase } from '../boot';
import {
    getOnboardingDone,
    listen,
    normalizeSession,
    onInvokeSettled,
    reportDevice,
    type LauncherUpdateProgress,
    type SessionRecord,
    type UpdatePhase,
    type UserSession,
} from '../bridge';
import { HomeScreen, homePictureReady } from '../home';
import { translate, readStoredLocale } from '../i18n';
import { removeKey, STORAGE_KEYS, writeJson, type PendingVerify } from '../storage';
import { LoadingView } from './LoadingView';
import { PageFrame } from './PageFrame';
import { UpdateScreen } from './UpdateScreen';

export type AuthScreen = 'login' | 'register' | 'verify' | 'forgot';
type FirstRunDone = 'unknown' | 'yes' | 'no';

// Commands that may hand over to the self-heal update after the boot.
const SELF_HEAL_COMMANDS = new Set(['gravit_deploy', 'gravit_repair']);

export function AppRoot() {
    const [user, setUser] = useState<SessionRecord | null>(null);
    const [bootPhase, setBootPhase] = useState<BootPhase>('updating');
    const [updateMessage, setUpdateMessage] = useState(() => translate(readStoredLocale(), 'checkingUpdates'));
    const [updatePercent, setUpdatePercent] = useState(0);
    const [updatePhase, setUpdatePhase] = useState<UpdatePhase>('check');
    const [updateFailure, setUpdateFailure] = useState<string | null>(null);
    const [screen, setScreen] = useState<AuthScreen>('login');
    const [pending, setPending] = useState<PendingVerify | null>(null);
    const [firstRunDone, setFirstRunDone] = useState<FirstRunDone>('unknown');
    // The account just confirmed: the sign-in form opens with it rather than an older login.
    const [verifiedNickname, setVerifiedNickname] = useState<string | null>(null);
    // The home screen opens once its picture is decoded: before, its black frame would show alone.
    const [homePicture, setHomePicture] = useState(false);

    const phaseRef = useRef(bootPhase);
    phaseRef.current = bootPhase;
    const bootFinished = useRef(false);

    // Boot sequence, developer-tools shortcut and the root's two event subscriptions.
    useEffect(() => {
        let alive = true;
        void homePictureReady().then(() => alive && setHomePicture(true));
        const unlisteners: Array<() => void> = [installDevtoolsShortcut()];
        unlisteners.push(
            listen<UserSession>('session-refreshed', (s) => {
                if (alive) setUser(normalizeSession(s));
            }),
        );
        unlisteners.push(
            onInvokeSettled((cmd, error) => {
                // An update started by a deploy or repair that fails leaves the update screen up;
                // the failure is shown there with a way back and a way out.
                if (!alive || error === null || !SELF_HEAL_COMMANDS.has(cmd)) return;
                if (bootFinished.current && phaseRef.current === 'updating') setUpdateFailure(error);
            }),
        );
        void runBootSequence({
            isAlive: () => alive,
            subscribeUpdates: () => {
                unlisteners.push(
                    listen<LauncherUpdateProgress>('launcher-update-progress', (p) => {
                        if (!alive) return;
                        setBootPhase('updating');
                        setUpdateFailure(null);
                        setUpdatePhase(p.phase);
                        setUpdateMessage(p.message);
                        setUpdatePercent(p.percent);
                    }),
                );
            },
            setPhase: (p) => {
                if (p === 'ready') bootFinished.current = true;
                setBootPhase(p);
            },
            setPendingVerify: (p) => {
                setPending(p);
                setScreen('verify');
            },
            setUser,
        });
        return () => {
            alive = false;
            unlisteners.forEach((u) => u());
        };
    }, []);

    // Whether the first-run set-up is done, asked again for every new user.
    useEffect(() => {
        if (!user) {
            setFirstRunDone('unknown');
            return;
        }
        let current = true;
        getOnboardingDone().then(
            (done) => current && setFirstRunDone(done ? 'yes' : 'no'),
            () => current && setFirstRunDone('yes'),
        );
        return () => {
            current = false;
        };
    }, [user]);

    const onSignedIn = useCallback((session: UserSession) => {
        removeKey(STORAGE_KEYS.pendingVerify);
        removeKey(STORAGE_KEYS.session);
        const record = normalizeSession(session);
        setVerifiedNickname(null);
        setUser(record);
        reportDevice(record.accessToken);
    }, []);

    const onLogout = useCallback(() => {
        removeKey(STORAGE_KEYS.session);
        setUser(null);
        setScreen('login');
    }, []);

    const onRegistered = useCallback((nickname: string, email: string) => {
        const record = { nickname, email };
        writeJson(STORAGE_KEYS.pendingVerify, record);
        setPending(record);
        setScreen('verify');
    }, []);

    const leaveVerify = useCallback(() => {
        removeKey(STORAGE_KEYS.pendingVerify);
        setPending(null);
        setScreen('login');
    }, []);

    const onVerified = useCallback(() => {
        if (pending) setVerifiedNickname(pending.nickname);
        leaveVerify();
    }, [pending, leaveVerify]);

    const toLogin = useCallback(() => setScreen('login'), []);

    if (bootPhase === 'updating') {
        return (
            <PageFrame immersive={false} showTitleBar={false}>
                <UpdateScreen
                    message={updateMessage}
                    percent={updatePercent}
                    phase={updatePhase}
                    failure={updateFailure}
                    onDismissFailure={() => {
                        setUpdateFailure(null);
                        setBootPhase('ready');
                    }}
                />
            </PageFrame>
        );
    }

    const immersive = user !== null && firstRunDone === 'yes' && homePicture;
    let content;
    if (bootPhase === 'loading') {
        content = <LoadingView />;
    } else if (user) {
        if (firstRunDone === 'unknown' || (firstRunDone === 'yes' && !homePicture)) content = <LoadingView bar={false} />;
        else if (firstRunDone === 'yes') content = <HomeScreen user={user} onLogout={onLogout} />;
        else content = <OnboardingScreen onComplete={() => setFirstRunDone('yes')} />;
    } else if (screen === 'register') {
        content = <RegisterScreen onRegistered={onRegistered} onBack={toLogin} />;
    } else if (screen === 'verify' && pending) {
        content = (
            <VerifyEmailScreen
                nickname={pending.nickname}
                email={pending.email}
                onVerified={onVerified}
                onBack={leaveVerify}
            />
        );
    } else if (screen === 'forgot') {
        content = <ForgotPasswordScreen onBack={toLogin} />;
    } else {
        content = (
            <LoginScreen
                nickname={verifiedNickname}
                onSignedIn={onSignedIn}
                onRegister={() => setScreen('register')}
                onForgot={() => setScreen('forgot')}
            />
        );
    }

    return (
        <PageFrame immersive={immersive} showTitleBar>
            {content}
        </PageFrame>
    );
}
