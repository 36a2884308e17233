// PLACEHOLDER: settings and player profile dialogs (SettingsDialog, PlayerProfileDialog) go here.
export {};
