import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { installerFile } from './scripts/installer-file.mjs';

// Build settings shared with the native side; the defaults match the repository's CMake cache values.
const siteHost = process.env.QUORVANE_SITE_HOST ?? 'quorvane.localhost';
const gameServerHost = process.env.QUORVANE_GAME_SERVER_HOST ?? 'play.quorvane.localhost';

// The browser-test build (`--mode e2e`, into e2e-dist) and the unit tests also accept a mock bridge
// installed as `window.__QUORVANE_MOCK__`; the page embedded in the launcher contains no such path.
export default defineConfig(({ mode }) => ({
    // The page is served from a custom scheme, so every asset URL must be relative.
    base: './',
    plugins: [react()],
    define: {
        __SITE_HOST__: JSON.stringify(siteHost),
        __GAME_SERVER_HOST__: JSON.stringify(gameServerHost),
        __INSTALLER_FILE__: JSON.stringify(installerFile()),
        __BROWSER_TEST__: JSON.stringify(mode === 'e2e' || mode === 'test'),
    },
    build: {
        outDir: mode === 'e2e' ? 'e2e-dist' : 'dist',
        emptyOutDir: true,
        assetsInlineLimit: 0,
        chunkSizeWarningLimit: 1500,
    },
    test: {
        include: ['tests/**/*.test.{ts,tsx}'],
        environment: 'jsdom',
        restoreMocks: true,
    },
}));
