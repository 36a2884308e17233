export { runBootSequence, readLegacySession, RESTORE_TIMEOUT_MS } from './bootSequence';
export type { BootPhase, BootHooks } from './bootSequence';
export { installDevtoolsShortcut } from './devtoolsShortcut';
