export { HomeScreen } from './HomeScreen';
export type { HomeScreenProps } from './HomeScreen';
export { homePictureReady } from './pictures';
