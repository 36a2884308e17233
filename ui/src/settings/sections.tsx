// The settings dialog's sections; the dialog owns their state.
import { useRef, type ReactNode } from 'react';
import { Check, Cpu, Globe, Loader2, Server, User, Volume2, Wrench } from 'lucide-react';
import { ramFillPercent } from '../auth';
import type { DeployProgress } from '../bridge';
import { AvatarBadge, LanguagePicker, SoundButton, SwitchControl, useRevealWhenShown } from '../components';
import { DeployProgressPanel } from '../home/DeployProgressPanel';
import { displayName } from '../home/format';
import { useI18n, type TextKey } from '../i18n';
import { useUiSounds } from '../sound';
import { AVATAR_TYPES, type AvatarEditor } from './useAvatarEditor';
import type { RepairState } from './useRepair';

export const MIN_RAM_GB = 2;
export const RAM_PRESETS = [4, 6, 8, 12];

function Section({ icon, title, hint, children }: { icon: ReactNode; title: TextKey; hint?: TextKey; children: ReactNode }) {
    const { t } = useI18n();
    return (
        <section className="settings-section">
            <h3 className="settings-section-title">
                <span className="settings-section-icon" aria-hidden>
                    {icon}
                </span>
                {t(title)}
            </h3>
            {hint && <p className="settings-hint">{t(hint)}</p>}
            {children}
        </section>
    );
}

export function AvatarSection({ editor, username }: { editor: AvatarEditor; username: string }) {
    const { t } = useI18n();
    const input = useRef<HTMLInputElement>(null);
    const name = username ? displayName(username) : '?';
    return (
        <Section icon={<User size={15} />} title="settingsAvatar" hint="settingsAvatarHint">
            <div className="avatar-row">
                <AvatarBadge src={editor.avatar} name={name} size={64} />
                <div className="avatar-buttons">
                    <SoundButton variant="outline" size="sm" disabled={editor.busy} onClick={() => input.current?.click()}>
                        {editor.busy && <Loader2 size={14} className="spin" aria-hidden />}
                        {editor.busy ? t('settingsAvatarUploading') : t('settingsAvatarUpload')}
                    </SoundButton>
                    {editor.avatar && (
                        <SoundButton variant="ghost" size="sm" disabled={editor.busy} onClick={editor.remove}>
                            {t('settingsAvatarRemove')}
                        </SoundButton>
                    )}
                </div>
                <input
                    ref={input}
                    type="file"
                    accept={AVATAR_TYPES}
                    hidden
                    data-testid="avatar-file"
                    onChange={(e) => {
                        const file = e.target.files?.[0];
                        // Emptied so that choosing the same file again is noticed.
                        e.target.value = '';
                        if (file) editor.upload(file);
                    }}
                />
            </div>
            {editor.error && <p className="settings-error">{t(editor.error)}</p>}
        </Section>
    );
}

export function LanguageSection() {
    return (
        <Section icon={<Globe size={15} />} title="settingsLanguage" hint="settingsLanguageHint">
            <LanguagePicker variant="list" />
        </Section>
    );
}

export function SoundsSection() {
    const { t } = useI18n();
    const { prefs, setEnabled, setVolume } = useUiSounds();
    const percent = Math.round(prefs.volume * 100);
    return (
        <Section icon={<Volume2 size={15} />} title="settingsUiSounds" hint="settingsUiSoundsHint">
            <div className="setting-row">
                <span className="setting-title">{t('settingsUiSounds')}</span>
                <SwitchControl checked={prefs.enabled} label={t('settingsUiSounds')} onChange={setEnabled} />
            </div>
            <div className={`volume-block${prefs.enabled ? '' : ' volume-off'}`} aria-disabled={!prefs.enabled}>
                <div className="row-between small">
                    <span>{t('settingsUiSoundsVolume')}</span>
                    <span className="mono">{percent}%</span>
                </div>
                <div className="range-wrap">
                    <div className="range-track">
                        <div className="range-fill" style={{ width: `${percent}%` }} />
                    </div>
                    <input
                        type="range"
                        className="range-input"
                        min={0}
                        max={100}
                        step={5}
                        value={percent}
                        disabled={!prefs.enabled}
                        aria-label={t('settingsUiSoundsVolume')}
                        onChange={(e) => setVolume(Number(e.target.value) / 100)}
                    />
                </div>
            </div>
        </Section>
    );
}

export function QuickJoinSection({ quickJoin, server, onChange }: { quickJoin: boolean; server: string; onChange: (v: boolean) => void }) {
    const { t } = useI18n();
    return (
        <Section icon={<Server size={15} />} title="settingsQuickJoin">
            <div className="setting-row">
                <span className="settings-hint settings-hint-inline">
                    {t('settingsQuickJoinHint')}
                    {server && ` (${server})`}
                </span>
                <SwitchControl checked={quickJoin} label={t('settingsQuickJoin')} onChange={onChange} />
            </div>
        </Section>
    );
}

export interface MemorySectionProps {
    ram: number;
    maxRam: number;
    totalRam: number;
    installDir: string;
    onChange: (gb: number) => void;
}

export function MemorySection({ ram, maxRam, totalRam, installDir, onChange }: MemorySectionProps) {
    const { t } = useI18n();
    const presets = RAM_PRESETS.filter((p) => p <= maxRam);
    return (
        <Section icon={<Cpu size={15} />} title="settingsMemory">
            {installDir && (
                <p className="install-folder small">
                    {t('installFolder')}: <span className="mono">{installDir}</span>
                </p>
            )}
            <div className="ram-value">
                <span className="ram-digits">{ram}</span>
                <span className="ram-unit">{t('gbUnit')}</span>
                <span className="muted"> · {t('gbOfMax', { max: String(maxRam) })}</span>
            </div>
            <div className="range-wrap">
                <div className="range-track">
                    <div className="range-fill" style={{ width: `${ramFillPercent(ram, maxRam)}%` }} />
                </div>
                <input
                    type="range"
                    className="range-input"
                    min={MIN_RAM_GB}
                    max={maxRam}
                    step={1}
                    value={ram}
                    aria-label={t('settingsMemory')}
                    onChange={(e) => onChange(Number(e.target.value))}
                />
            </div>
            <div className="range-ends small muted">
                <span>
                    {MIN_RAM_GB} {t('gbUnit')}
                </span>
                <span>
                    {maxRam} {t('gbUnit')}
                </span>
            </div>
            {presets.length > 0 && (
                <div className="ram-presets">
                    {presets.map((p) => (
                        <button
                            key={p}
                            type="button"
                            className={`ram-preset${p === ram ? ' ram-preset-on' : ''}`}
                            aria-pressed={p === ram}
                            onClick={() => onChange(p)}
                        >
                            {p} {t('gbUnit')}
                        </button>
                    ))}
                </div>
            )}
            <p className="settings-hint">{t('ramHint', { total: String(totalRam), max: String(maxRam) })}</p>
        </Section>
    );
}

export function RepairSection({ repair, blocked }: { repair: RepairState; blocked: boolean }) {
    const { t } = useI18n();
    const progress: DeployProgress | null = repair.progress;
    // The outcome shows under the button at the foot of the scrolling body: brought into view,
    // never left below the dialog's footer.
    const outcome = useRef<HTMLDivElement>(null);
    const showProgress = repair.repairing && progress !== null;
    const showError = !repair.repairing && repair.error !== '';
    useRevealWhenShown(outcome, showProgress || showError);
    return (
        <Section icon={<Wrench size={15} />} title="settingsMaintenance">
            <SoundButton variant="outline" className="btn-block repair-btn" disabled={repair.repairing || blocked} onClick={repair.start}>
                {repair.repairing ? (
                    <Loader2 size={15} className="spin" aria-hidden />
                ) : repair.done ? (
                    <Check size={15} aria-hidden />
                ) : (
                    <Wrench size={15} aria-hidden />
                )}
                {repair.repairing ? t('repairRunning') : repair.done ? t('repairOk') : t('repairAction')}
            </SoundButton>
            {(showProgress || showError) && (
                <div ref={outcome}>
                    {showProgress && <DeployProgressPanel progress={progress} />}
                    {showError && <p className="settings-error">{repair.error}</p>}
                </div>
            )}
        </Section>
    );
}
