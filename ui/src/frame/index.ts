export { AppRoot } from './AppRoot';
export { PageFrame } from './PageFrame';
export { TitleBar } from './TitleBar';
export { UpdateScreen } from './UpdateScreen';
export { LoadingView } from './LoadingView';
export { fadeOutBootSplash, scheduleSplashFadeOut } from './splash';
export { installSteppedMotion } from './steppedMotion';
