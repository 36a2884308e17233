import { useEffect, useRef, useState } from 'react';
import { SLIDES } from './pictures';
import { useMotionAllowed } from './useMotionAllowed';

export { SLIDES };
const SLIDE_MS = 10_000;
const FADE_MS = 2_200;
const DRIFT_MS = 28_000;
// The scene is redrawn a few times a second rather than at the display's rate: the slow drift
// moves less than a pixel between two frames, and a fade needs only a dozen steps a second.
const DRIFT_FRAME_MS = 250;
const FADE_FRAME_MS = 80;

const ease = (p: number) => 0.5 - Math.cos(Math.PI * p) / 2;

/** The drift's transform at a time: from scale 1.05 to 1.12 and a slight pan, back and forth. */
export function driftTransform(ms: number): string {
    const cycle = (ms % (2 * DRIFT_MS)) / DRIFT_MS;
    const p = ease(cycle <= 1 ? cycle : 2 - cycle);
    const scale = 1.05 + 0.07 * p;
    return `scale(${scale.toFixed(4)}) translate(${(-1.2 * p).toFixed(3)}%, ${(0.6 * p).toFixed(3)}%)`;
}

/** Full-screen backdrop: one image at a time, each new one fading in over the previous one, the
 *  whole slowly drifting; still while the window is unfocused, hidden or asked for less motion. */
export function BackgroundSlideshow() {
    const moving = useMotionAllowed();
    const [{ index, previous }, setShow] = useState<{ index: number; previous: number | null }>({ index: 0, previous: null });
    const drift = useRef<HTMLDivElement>(null);
    const fading = useRef<HTMLDivElement>(null);

    useEffect(() => {
        // Preloaded once so that a fade never waits for a download.
        for (const src of SLIDES) {
            const img = new Image();
            img.src = src;
        }
    }, []);

    useEffect(() => {
        if (!moving) return;
        const timer = window.setInterval(() => {
            setShow((s) => ({ index: (s.index + 1) % SLIDES.length, previous: s.index }));
        }, SLIDE_MS);
        return () => window.clearInterval(timer);
    }, [moving]);

    useEffect(() => {
        if (!moving) return;
        const origin = performance.now();
        const step = () => {
            if (drift.current) drift.current.style.transform = driftTransform(performance.now() - origin);
        };
        step();
        const timer = window.setInterval(step, DRIFT_FRAME_MS);
        return () => window.clearInterval(timer);
    }, [moving]);

    useEffect(() => {
        if (previous === null) return;
        const began = performance.now();
        const step = () => {
            const p = Math.min(1, (performance.now() - began) / FADE_MS);
            if (fading.current) fading.current.style.opacity = ease(p).toFixed(3);
            if (p >= 1) setShow((s) => ({ ...s, previous: null }));
        };
        step();
        const timer = window.setInterval(step, FADE_FRAME_MS);
        return () => window.clearInterval(timer);
    }, [previous, index]);

    return (
        <div className="slideshow" aria-hidden>
            <div className="slide-drift" ref={drift}>
                {previous !== null && <div className="slide" key={`p${previous}`} style={{ backgroundImage: `url(${SLIDES[previous]})` }} />}
                <div
                    className="slide"
                    key={`c${index}`}
                    ref={previous !== null ? fading : undefined}
                    style={{ backgroundImage: `url(${SLIDES[index]})`, opacity: previous !== null ? 0 : 1 }}
                />
            </div>
            <div className="slide-vignette" />
        </div>
    );
}
