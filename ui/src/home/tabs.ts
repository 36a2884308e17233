import type { TextKey } from '../i18n';

export type HomeTab = 'home' | 'controls' | 'friends' | 'clan' | 'shop' | 'blackmarket';

export const HOME_TABS: ReadonlyArray<{ id: HomeTab; label: TextKey }> = [
    { id: 'home', label: 'navHome' },
    { id: 'controls', label: 'navControls' },
    { id: 'friends', label: 'navFriends' },
    { id: 'clan', label: 'navClan' },
    { id: 'shop', label: 'navShop' },
    { id: 'blackmarket', label: 'navBlackMarket' },
];
