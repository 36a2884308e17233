export { SettingsDialog } from './SettingsDialog';
export type { SettingsDialogProps } from './SettingsDialog';
export { PlayerProfileDialog, PROFILE_STATS, INVENTORY_SLOTS } from './PlayerProfileDialog';
export type { PlayerProfileDialogProps } from './PlayerProfileDialog';
export { dataUrlBase64, AVATAR_MAX_BYTES } from './useAvatarEditor';
export { RAM_PRESETS, MIN_RAM_GB } from './sections';
