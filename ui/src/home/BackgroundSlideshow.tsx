import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { decodePicture, isDecoded, SLIDES } from './pictures';
import { driftAt, driftCss, FADE_MS, fadeOpacity, nextDriftMove, nextFadeStep, STILL_SCALE } from './scene';
import { useMotionState } from './useMotionState';

const SLIDE_MS = 10_000;
const NEXT_DECODE_MS = 3_000;

interface Show {
    index: number;
    previous: number | null;
}

/** Full-screen backdrop: one picture at a time, each new one fading in over the previous one, the
 *  whole slowly drifting; with less motion asked for, the pictures change without a fade and sit
 *  still; nothing moves while the window is unfocused or hidden. The scene is redrawn only when
 *  it visibly changes (see scene.ts). */
export function BackgroundSlideshow() {
    const { active, reduced } = useMotionState();
    const [{ index, previous }, setShow] = useState<Show>({ index: 0, previous: null });
    const drift = useRef<HTMLDivElement>(null);
    const fading = useRef<HTMLDivElement>(null);
    // Drift time runs only while the window is active, so the drift resumes where it stopped.
    const driftElapsed = useRef(0);
    const fadeBegan = useRef<number | null>(null);
    const redraw = useRef<() => void>(() => undefined);

    useEffect(() => {
        // Fetched once so that a fade never waits for a download.
        for (const src of SLIDES) {
            const img = new Image();
            img.src = src;
        }
    }, []);

    // The next picture is decoded during this one's ten seconds, once this one is on screen: a
    // decode started at once would hold up drawing the picture just shown.
    useEffect(() => {
        const timer = window.setTimeout(() => void decodePicture(SLIDES[(index + 1) % SLIDES.length] ?? ''), NEXT_DECODE_MS);
        return () => window.clearTimeout(timer);
    }, [index]);

    useEffect(() => {
        if (!active) return;
        const timer = window.setInterval(() => {
            setShow((s) => {
                const next = (s.index + 1) % SLIDES.length;
                // A picture still decoding keeps the current one up for another round.
                if (!isDecoded(SLIDES[next] ?? '')) return s;
                return { index: next, previous: reduced ? null : s.index };
            });
        }, SLIDE_MS);
        return () => window.clearInterval(timer);
    }, [active, reduced]);

    useLayoutEffect(() => {
        if (previous === null) return;
        fadeBegan.current = performance.now();
        redraw.current();
    }, [previous, index]);

    useLayoutEffect(() => {
        if (reduced && drift.current) drift.current.style.transform = `scale(${STILL_SCALE})`;
    }, [reduced]);

    useEffect(() => {
        if (!active) return;
        const resumed = performance.now();
        const driftTime = () => driftElapsed.current + (performance.now() - resumed);
        let timer = 0;
        const frame = () => {
            window.clearTimeout(timer);
            let wait = Infinity;
            const el = drift.current;
            if (!reduced && el) {
                const t = driftTime();
                el.style.transform = driftCss(driftAt(t));
                const dpr = window.devicePixelRatio || 1;
                wait = nextDriftMove(t, el.clientWidth * dpr, el.clientHeight * dpr) - t;
            }
            if (fadeBegan.current !== null) {
                const into = performance.now() - fadeBegan.current;
                if (fading.current) fading.current.style.opacity = String(fadeOpacity(into));
                if (into >= FADE_MS) {
                    fadeBegan.current = null;
                    setShow((s) => (s.previous === null ? s : { ...s, previous: null }));
                } else {
                    wait = Math.min(wait, nextFadeStep(into) - into);
                }
            }
            if (wait < Infinity) timer = window.setTimeout(frame, Math.max(1, wait));
        };
        redraw.current = frame;
        frame();
        return () => {
            window.clearTimeout(timer);
            redraw.current = () => undefined;
            driftElapsed.current = driftTime();
            // A fade cut short ends at once rather than resuming later.
            if (fadeBegan.current !== null) {
                fadeBegan.current = null;
                if (fading.current) fading.current.style.opacity = '1';
                setShow((s) => (s.previous === null ? s : { ...s, previous: null }));
            }
        };
    }, [active, reduced]);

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
