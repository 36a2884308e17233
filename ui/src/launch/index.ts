export { launchErrorText, repairErrorText, parseDiskSpaceError, DISK_SPACE_MARKER, LAUNCH_ERROR_FALLBACK } from './launchErrorText';
export type { DiskShortage } from './launchErrorText';
export { classifyLaunchError, GENERIC_OUTCOME } from './classifyLaunchError';
export type { LaunchErrorOutcome, LaunchErrorAction } from './classifyLaunchError';
export { LaunchErrorPanel, RAW_TEXT_LIMIT } from './LaunchErrorPanel';
export { DiskSpaceDialog } from './DiskSpaceDialog';
export { CrashDialog } from './CrashDialog';
