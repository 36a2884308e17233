declare const __SITE_HOST__: string;
declare const __GAME_SERVER_HOST__: string;
/** The installer file for this platform on the download page. */
declare const __INSTALLER_FILE__: string;
/** True in unit and browser-test builds only: the page then also answers to a test bridge. */
declare const __BROWSER_TEST__: boolean;
