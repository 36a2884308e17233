declare const __SITE_HOST__: string;
declare const __GAME_SERVER_HOST__: string;
