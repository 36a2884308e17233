import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Build settings shared with the native side; the defaults match the repository's CMake cache values.
const siteHost = process.env.QUORVANE_SITE_HOST ?? 'quorvane.localhost';
const gameServerHost = process.env.QUORVANE_GAME_SERVER_HOST ?? 'play.quorvane.localhost';

export default defineConfig({
    // The page is served from a custom scheme, so every asset URL must be relative.
    base: './',
    plugins: [react()],
    define: {
        __SITE_HOST__: JSON.stringify(siteHost),
        __GAME_SERVER_HOST__: JSON.stringify(gameServerHost),
    },
    build: {
        outDir: 'dist',
        emptyOutDir: true,
        assetsInlineLimit: 0,
        chunkSizeWarningLimit: 1500,
    },
    test: {
        include: ['tests/**/*.test.{ts,tsx}'],
        environment: 'jsdom',
        restoreMocks: true,
    },
});
