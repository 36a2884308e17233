declare const __SITE_HOST__: string;
declare const __GAME_SERVER_HOST__: string;
/** True in unit and browser-test builds only: the page then also answers to a test bridge. */
declare const __BROWSER_TEST__: boolean;
