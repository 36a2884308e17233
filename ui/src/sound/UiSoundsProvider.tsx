import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { uiSoundEngine, type SoundName, type UiSoundEngine } from './engine';
import type { SoundPrefs } from './prefs';

export interface UiSoundsContextValue {
    prefs: SoundPrefs;
    setEnabled: (enabled: boolean) => void;
    setVolume: (volume: number) => void;
    play: (name: SoundName) => void;
}

const UiSoundsContext = createContext<UiSoundsContextValue | null>(null);

export function UiSoundsProvider({ children, engine = uiSoundEngine }: { children: ReactNode; engine?: UiSoundEngine }) {
    const [prefs, setPrefsState] = useState<SoundPrefs>(() => engine.getPrefs());

    const apply = useCallback(
        (next: SoundPrefs) => {
            engine.setPrefs(next);
            setPrefsState(next);
        },
        [engine],
    );

    const setEnabled = useCallback(
        (enabled: boolean) => {
            const next = { ...engine.getPrefs(), enabled };
            apply(next);
            if (enabled) engine.play('toggle');
        },
        [apply, engine],
    );

    const setVolume = useCallback((volume: number) => apply({ ...engine.getPrefs(), volume }), [apply, engine]);
    const play = useCallback((name: SoundName) => engine.play(name), [engine]);

    const value = useMemo(() => ({ prefs, setEnabled, setVolume, play }), [prefs, setEnabled, setVolume, play]);
    return <UiSoundsContext.Provider value={value}>{children}</UiSoundsContext.Provider>;
}

export function useUiSounds(): UiSoundsContextValue {
    const ctx = useContext(UiSoundsContext);
    if (!ctx) throw new Error('useUiSounds must be used within UiSoundsProvider');
    return ctx;
}
