import { describe, expect, it } from 'vitest';
import { cubicBezier, installSteppedMotion, steppedKeyframes, steppedMotionCss } from '../src/frame/steppedMotion';

// "12.500% { transform: translateX(-50.0%); }" → [12.5, -50]
const barFrames = (css: string) =>
    [...css.matchAll(/([\d.]+)% \{ transform: translateX\((-?[\d.]+)%\); \}/g)].map((m) => [Number(m[1]), Number(m[2])] as const);

describe('stepped motion for software painting', () => {
    it('samples a timing function like the browser draws it', () => {
        const easeInOut = cubicBezier(0.42, 0, 0.58, 1);
        expect(easeInOut(0)).toBe(0);
        expect(easeInOut(1)).toBe(1);
        expect(easeInOut(0.5)).toBeCloseTo(0.5, 6);
        expect(easeInOut(0.25)).toBeCloseTo(0.1291, 3);
        const ring = cubicBezier(0.66, 0, 0, 1);
        expect(ring(0.5)).toBeGreaterThan(0.8);
    });

    it('draws the sliding bar about 24 times a second and not at all outside its track', () => {
        const css = steppedMotionCss();
        const block = css.slice(css.indexOf('@keyframes bar-slide-stepped'));
        const frames = barFrames(block.slice(0, block.indexOf('\n')));
        expect(frames[0]).toEqual([0, -120]);
        expect(frames.at(-1)).toEqual([100, 420]);
        // Between the first and the last two frames every one shows part of the bar.
        const inner = frames.slice(1, -2);
        expect(inner.length).toBeGreaterThan(10);
        for (const [, x] of inner) expect(x > -100 && x < 300).toBe(true);
        // The bar leaves the track once, and that frame holds until the cycle ends.
        expect(frames.at(-2)![1]).toBeGreaterThanOrEqual(300);
        // Frames are 1/24 s apart where the bar shows: 1350 ms / 32 frames.
        const gaps = inner.slice(1).map(([at], i) => at - inner[i]![0]);
        for (const gap of gaps) expect(gap).toBeCloseTo(100 / 32, 2);
    });

    it('draws the pulse ring only while it changes visibly and holds it faded out', () => {
        const css = steppedKeyframes({
            name: 'ring',
            durationMs: 2000,
            fps: 15,
            moving: 0.7,
            easing: cubicBezier(0.66, 0, 0, 1),
            levels: 40,
            frame: (e) => `opacity: ${(1 - e).toFixed(3)};`,
        });
        const frames = [...css.matchAll(/([\d.]+)% \{ opacity: ([\d.]+); \}/g)].map((m) => [Number(m[1]), Number(m[2])]);
        expect(frames[0]).toEqual([0, 1]);
        expect(frames.at(-2)![1]).toBe(0);
        expect(frames.at(-2)![0]).toBeLessThanOrEqual(70);
        expect(frames.at(-1)).toEqual([100, 0]);
        // Fewer frames than 15 a second over its 1.4 s, and no two alike in a row.
        expect(frames.length).toBeLessThan(21);
        for (let i = 1; i < frames.length - 1; i++) expect(frames[i]![1]).not.toBe(frames[i - 1]![1]);
    });

    it('comes into force only where the window paints in software', () => {
        document.head.innerHTML = '';
        document.documentElement.dataset.rendering = 'accelerated';
        installSteppedMotion();
        expect(document.head.querySelector('style')).toBeNull();
        document.documentElement.dataset.rendering = 'software';
        installSteppedMotion();
        expect(document.head.querySelector('style')?.textContent).toContain("[data-rendering='software'] .animate-pulse-ring");
        delete document.documentElement.dataset.rendering;
    });
});
