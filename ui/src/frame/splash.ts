/** Fades the static boot splash out and removes it 260 ms later. */
export function fadeOutBootSplash(): void {
    const el = document.getElementById('boot-splash');
    if (!el) return;
    el.style.transition = 'opacity 0.25s ease';
    el.style.opacity = '0';
    window.setTimeout(() => el.remove(), 260);
}

/** Runs the fade after two animation frames, i.e. once the first render has been painted. */
export function scheduleSplashFadeOut(): void {
    requestAnimationFrame(() => requestAnimationFrame(fadeOutBootSplash));
}
