import { useEffect, useRef, useState } from 'react';
import { ChevronRight, MemoryStick, Server, Sparkles, Volume2 } from 'lucide-react';
import {
    getGameServerInfo,
    getMemoryLimits,
    getQuickJoin,
    getRamGb,
    setOnboardingDone,
    setQuickJoin as saveQuickJoin,
    setRamGb,
    type MemoryLimits,
} from '../bridge';
import { LanguagePicker, LogoImage, SoundButton, SwitchControl } from '../components';
import { useI18n, type TextKey } from '../i18n';
import { useUiSounds } from '../sound';

export const DEFAULT_GAME_SERVER_ADDRESS = `${__GAME_SERVER_HOST__}:25565`;
const LAST_STEP = 3;

const STEPS: ReadonlyArray<{ title: TextKey; body: TextKey }> = [
    { title: 'onboardingWelcomeTitle', body: 'onboardingWelcomeBody' },
    { title: 'onboardingRamTitle', body: 'onboardingRamBody' },
    { title: 'onboardingQuickJoinTitle', body: 'onboardingQuickJoinBody' },
    { title: 'onboardingDoneTitle', body: 'onboardingDoneBody' },
];

/** Share of the memory track that is filled, in percent. */
export function ramFillPercent(value: number, maxGb: number): number {
    if (maxGb <= 2) return 100;
    return ((value - 2) / (maxGb - 2)) * 100;
}

export function OnboardingScreen({ onComplete }: { onComplete: () => void }) {
    const { t } = useI18n();
    const { play, prefs, setEnabled } = useUiSounds();
    const [step, setStep] = useState(0);
    const [ram, setRam] = useState(6);
    const [limits, setLimits] = useState<MemoryLimits>({ total_gb: 8, max_gb: 6, recommended_gb: 6 });
    const [quickJoin, setQuickJoin] = useState(true);
    const [server, setServer] = useState('');

    useEffect(() => {
        let alive = true;
        getMemoryLimits()
            .then((l) => {
                if (!alive) return;
                setLimits(l);
                setRam(l.recommended_gb);
                return getRamGb().then((v) => alive && setRam(v));
            })
            .catch((e: unknown) => console.error('[onboarding] memory query failed:', e));
        getGameServerInfo().then(
            (info) => alive && setServer(`${info.host}:${info.port}`),
            () => alive && setServer(DEFAULT_GAME_SERVER_ADDRESS),
        );
        getQuickJoin().then(
            (v) => alive && setQuickJoin(v),
            () => alive && setQuickJoin(true),
        );
        return () => {
            alive = false;
        };
    }, []);

    // One finish at a time: a second press while the three calls run does nothing.
    const finishing = useRef(false);
    const [busy, setBusy] = useState(false);
    const finish = async () => {
        if (finishing.current) return;
        finishing.current = true;
        setBusy(true);
        try {
            await setRamGb(ram);
            await saveQuickJoin(quickJoin);
            await setOnboardingDone(true);
        } catch (e) {
            // The screen stays on its last step; pressing the button again repeats all three calls.
            console.error('[onboarding] finish failed:', e);
            finishing.current = false;
            setBusy(false);
            return;
        }
        play('success');
        onComplete();
    };

    const next = () => {
        play('tab');
        if (step >= LAST_STEP) void finish();
        else setStep(step + 1);
    };
    const back = () => {
        play('tab');
        setStep(Math.max(0, step - 1));
    };

    const info = STEPS[step]!;
    const icon =
        step === 0 ? <Sparkles size={22} /> : step === 1 ? <MemoryStick size={22} /> : step === 2 ? <Server size={22} /> : <LogoImage size={30} />;

    return (
        <div className="onboarding-area">
            <section className="glass-strong onboarding-panel animate-panel-in" data-step={step}>
                <div className="onboarding-head">
                    <div className="onboarding-icon">{icon}</div>
                    <div>
                        <div className="onboarding-step">
                            {t('onboardingStep', { current: String(step + 1), total: '4' })}
                        </div>
                        <h1 className="onboarding-title">{t(info.title)}</h1>
                    </div>
                </div>
                <p className="onboarding-body">{t(info.body, step === 2 ? { server } : undefined)}</p>
                <div className="onboarding-progress" aria-hidden>
                    {STEPS.map((_, i) => (
                        <span key={i} className={i <= step ? 'on' : ''} />
                    ))}
                </div>

                <div className="onboarding-content">
                    {step === 0 && (
                        <>
                            <p className="muted small">{t('settingsLanguageHint')}</p>
                            <LanguagePicker variant="compact" />
                        </>
                    )}
                    {step === 1 && (
                        <>
                            <div className="ram-value">
                                <span className="ram-digits">{ram}</span>
                                <span className="ram-unit">{t('gbUnit')}</span>
                                <span className="muted"> · {t('gbOfMax', { max: String(limits.max_gb) })}</span>
                            </div>
                            <div className="range-wrap">
                                <div className="range-track">
                                    <div
                                        className="range-fill"
                                        style={{ width: `${ramFillPercent(ram, limits.max_gb)}%` }}
                                    />
                                </div>
                                <input
                                    type="range"
                                    className="range-input"
                                    min={2}
                                    max={limits.max_gb}
                                    step={1}
                                    value={ram}
                                    aria-label={t('settingsMemory')}
                                    onChange={(e) => setRam(Number(e.target.value))}
                                />
                            </div>
                            <p className="muted small">
                                {t('ramHint', { total: String(limits.total_gb), max: String(limits.max_gb) })}
                            </p>
                        </>
                    )}
                    {step === 2 && (
                        <div className="setting-rows">
                            <div className="setting-row">
                                <div>
                                    <div className="setting-title">{t('settingsQuickJoin')}</div>
                                    <div className="muted small mono">{server}</div>
                                </div>
                                <SwitchControl
                                    checked={quickJoin}
                                    label={t('settingsQuickJoin')}
                                    onChange={setQuickJoin}
                                />
                            </div>
                            <div className="setting-row">
                                <div className="setting-title with-icon">
                                    <Volume2 size={16} /> {t('settingsUiSounds')}
                                </div>
                                <SwitchControl checked={prefs.enabled} label={t('settingsUiSounds')} onChange={setEnabled} />
                            </div>
                        </div>
                    )}
                    {step === 3 && (
                        <ul className="summary">
                            <li>{t('onboardingSummaryRam', { ram: String(ram) })}</li>
                            <li>{t(quickJoin ? 'onboardingSummaryQuickJoinOn' : 'onboardingSummaryQuickJoinOff')}</li>
                            <li>{t(prefs.enabled ? 'onboardingSummarySoundsOn' : 'onboardingSummarySoundsOff')}</li>
                        </ul>
                    )}
                </div>

                <div className="onboarding-buttons">
                    {step > 0 ? (
                        <SoundButton variant="outline" onClick={back}>
                            {t('onboardingBack')}
                        </SoundButton>
                    ) : (
                        <span />
                    )}
                    <SoundButton variant="brand" onClick={next} disabled={busy}>
                        {step === LAST_STEP ? (
                            t('onboardingStart')
                        ) : (
                            <>
                                {t('onboardingNext')} <ChevronRight size={16} />
                            </>
                        )}
                    </SoundButton>
                </div>
            </section>
        </div>
    );
}
