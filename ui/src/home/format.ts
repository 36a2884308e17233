// Pure rules of the home screen: byte and speed texts, the progress panel's readings, names.
import type { DeployProgress } from '../bridge';
import type { TextKey } from '../i18n';

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export function formatBytes(bytes: number): string {
    if (typeof bytes !== 'number' || !Number.isFinite(bytes) || bytes <= 0) return '0 B';
    let value = bytes;
    let unit = 0;
    while (value >= 1024 && unit < UNITS.length - 1) {
        value /= 1024;
        unit++;
    }
    const decimals = unit === 0 ? 0 : unit === 1 ? 1 : 2;
    return `${value.toFixed(decimals)} ${UNITS[unit]}`;
}

export function formatSpeed(bps: number): string {
    return bps > 0 ? `${formatBytes(bps)}/s` : '—';
}

export type PhaseIcon = 'download' | 'shield' | 'folder' | 'coffee' | 'rocket';

export interface PhaseLabel {
    /** The text key, or none for a phase the launcher does not know. */
    key: TextKey | null;
    /** The phase's own text with blanks for underscores, used when there is no key. */
    raw: string;
    icon: PhaseIcon;
}

const PHASES: Record<string, { key: TextKey; icon: PhaseIcon }> = {
    download: { key: 'phaseDownload', icon: 'download' },
    update_client: { key: 'phaseUpdateClient', icon: 'shield' },
    update_client_done: { key: 'phaseUpdateClient', icon: 'shield' },
    update_assets: { key: 'phaseUpdateAssets', icon: 'folder' },
    update_assets_done: { key: 'phaseUpdateAssets', icon: 'folder' },
    update_java: { key: 'phaseUpdateJava', icon: 'coffee' },
    update_java_done: { key: 'phaseUpdateJava', icon: 'coffee' },
    launch: { key: 'phaseLaunch', icon: 'rocket' },
};

export function deployPhaseLabel(phase: string): PhaseLabel {
    const known = Object.hasOwn(PHASES, phase) ? PHASES[phase] : undefined;
    if (known) return { key: known.key, raw: phase, icon: known.icon };
    return { key: null, raw: phase.replaceAll('_', ' '), icon: 'folder' };
}

export interface ProgressView {
    /** 0..100, or null for an indeterminate bar. */
    percent: number | null;
    done: string;
    left: string;
    speed: string;
}

export const PLACEHOLDER_PROGRESS: DeployProgress = {
    phase: 'download',
    file: '',
    current: 0,
    total: 0,
    speed_bps: 0,
    percent: 0,
};

export function progressView(p: DeployProgress): ProgressView {
    const known = p.total > 1;
    const pct = typeof p.percent === 'number' && Number.isFinite(p.percent) ? p.percent : 0;
    let percent: number | null = null;
    if (known) percent = Math.min(100, Math.max(0, pct));
    else if (pct > 0) percent = pct;
    if (!known) return { percent, done: '—', left: '—', speed: '—' };
    return {
        percent,
        done: `${formatBytes(p.current)} / ${formatBytes(p.total)}`,
        left: formatBytes(Math.max(0, p.total - p.current)),
        speed: formatSpeed(p.speed_bps),
    };
}

/** The shown whole percent, halves rounded up. */
export const roundPercent = (percent: number): number => Math.floor(percent + 0.5);

/** The part of a user name before its first "@", or the whole name. */
export function displayName(username: string | null | undefined): string {
    const name = username ?? '';
    const at = name.indexOf('@');
    return at >= 0 ? name.slice(0, at) : name;
}

/** Keeps the current profile while the server still lists it; else the first one; none for an empty list. */
export function chooseProfile(current: string | null, list: ReadonlyArray<{ uuid: string }>): string | null {
    if (list.length === 0) return null;
    if (current !== null && list.some((p) => p.uuid === current)) return current;
    return list[0]?.uuid ?? null;
}
