export { UiSoundsProvider, useUiSounds } from './UiSoundsProvider';
export { UiSoundEngine, uiSoundEngine } from './engine';
export type { SoundName } from './engine';
export { readSoundPrefs, DEFAULT_SOUND_PREFS } from './prefs';
export type { SoundPrefs } from './prefs';
