export { LoginScreen } from './LoginScreen';
export { OnboardingScreen, ramFillPercent, DEFAULT_GAME_SERVER_ADDRESS } from './OnboardingScreen';
export { classifyLoginError, isLauncherCheckError, LAUNCHER_HASH_MARKER } from './classifyLoginError';
export { launcherMismatchMessage } from './launcherMismatch';
