import { openDevtools } from '../bridge';

/** Ctrl+Shift+I opens the web view's developer tools; returns the uninstaller. */
export function installDevtoolsShortcut(): () => void {
    const onKey = (e: KeyboardEvent) => {
        if (e.ctrlKey && e.shiftKey && (e.key === 'I' || e.key === 'i')) {
            e.preventDefault();
            openDevtools().catch((err: unknown) => console.error('[boot] openDevtools failed:', err));
        }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
}
