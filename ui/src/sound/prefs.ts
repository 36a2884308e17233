import { readJson, STORAGE_KEYS, writeJson } from '../storage';

export interface SoundPrefs {
    enabled: boolean;
    volume: number;
}

export const DEFAULT_SOUND_PREFS: SoundPrefs = { enabled: true, volume: 0.38 };

export function readSoundPrefs(): SoundPrefs {
    const v = readJson(STORAGE_KEYS.uiSounds);
    if (!v || typeof v !== 'object') return { ...DEFAULT_SOUND_PREFS };
    const o = v as Record<string, unknown>;
    const enabled = typeof o.enabled === 'boolean' ? o.enabled : true;
    const raw = typeof o.volume === 'number' && Number.isFinite(o.volume) ? o.volume : DEFAULT_SOUND_PREFS.volume;
    return { enabled, volume: Math.min(1, Math.max(0, raw)) };
}

export function storeSoundPrefs(p: SoundPrefs): void {
    writeJson(STORAGE_KEYS.uiSounds, p);
}
