import { useEffect, useState } from 'react';

export const SLIDES = ['/bg-hero-watchtower.png', '/bg-deploy-outpost.png', '/bg-deploy-valley.png', '/bg-deploy-rain.png'];
const SLIDE_MS = 10_000;
const FADE_MS = 2_200;

/** Full-screen backdrop: one image at a time, each new one fading in over the previous one. */
export function BackgroundSlideshow() {
    const [{ index, previous }, setShow] = useState<{ index: number; previous: number | null }>({ index: 0, previous: null });

    useEffect(() => {
        // Preloaded once so that a fade never waits for a download.
        for (const src of SLIDES) {
            const img = new Image();
            img.src = src;
        }
        const timer = window.setInterval(() => {
            setShow((s) => ({ index: (s.index + 1) % SLIDES.length, previous: s.index }));
        }, SLIDE_MS);
        return () => window.clearInterval(timer);
    }, []);

    useEffect(() => {
        if (previous === null) return;
        const timer = window.setTimeout(() => setShow((s) => ({ ...s, previous: null })), FADE_MS);
        return () => window.clearTimeout(timer);
    }, [previous, index]);

    return (
        <div className="slideshow" aria-hidden>
            {previous !== null && <div className="slide" key={`p${previous}`} style={{ backgroundImage: `url(${SLIDES[previous]})` }} />}
            <div
                className={`slide${previous !== null ? ' slide-fade-in' : ''}`}
                key={`c${index}`}
                style={{ backgroundImage: `url(${SLIDES[index]})` }}
            />
            <div className="slide-vignette" />
        </div>
    );
}
