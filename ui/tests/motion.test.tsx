import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BackgroundSlideshow } from '../src/home/BackgroundSlideshow';
import { DRIFT_MS, driftAt, driftShift, driftTransform, FADE_MS, FADE_STEPS, fadeOpacity, nextDriftMove, nextFadeStep } from '../src/home/scene';

let focused = true;

beforeEach(() => {
    vi.useFakeTimers();
    focused = true;
    vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
});

afterEach(() => {
    cleanup();
    vi.useRealTimers();
});

const shown = (c: HTMLElement) => [...c.querySelectorAll<HTMLElement>('.slide')].map((s) => s.style.backgroundImage);
const drift = (c: HTMLElement) => c.querySelector<HTMLElement>('.slide-drift')!.style.transform;

describe('home backdrop', () => {
    it('drifts between its two ends and back', () => {
        expect(driftTransform(0)).toBe('scale(1.0500) translate(0.000%, 0.000%)');
        expect(driftTransform(28_000)).toBe('scale(1.1200) translate(-1.200%, 0.600%)');
        expect(driftTransform(56_000)).toBe(driftTransform(0));
        expect(driftTransform(14_000)).toBe(driftTransform(42_000));
    });

    it('moves only while the window is focused', () => {
        const { container } = render(<BackgroundSlideshow />);
        const first = shown(container);
        act(() => vi.advanceTimersByTime(10_500));
        expect(shown(container)).not.toEqual(first);
        act(() => vi.advanceTimersByTime(3_000));
        const moved = drift(container);

        focused = false;
        act(() => {
            window.dispatchEvent(new Event('blur'));
        });
        const still = [shown(container), drift(container)];
        act(() => vi.advanceTimersByTime(60_000));
        expect([shown(container), drift(container)]).toEqual(still);
        expect(moved).not.toBe('');

        focused = true;
        act(() => {
            window.dispatchEvent(new Event('focus'));
        });
        act(() => vi.advanceTimersByTime(10_500));
        expect(shown(container)).not.toEqual(still[0]);
    });

    it('redraws the drift only when the picture has moved by a whole pixel', () => {
        // The window's size in device pixels; the left edge moves most, about 53 px each way.
        const [w, h] = [1100, 700];
        let t = 0;
        const steps: number[] = [];
        while (t < DRIFT_MS) {
            const next = nextDriftMove(t, w, h);
            expect(driftShift(driftAt(t), driftAt(next), w, h)).toBeGreaterThanOrEqual(1);
            if (next - t > 20) expect(driftShift(driftAt(t), driftAt(next - 20), w, h)).toBeLessThan(1);
            steps.push(next - t);
            t = next;
        }
        expect(steps.length).toBeGreaterThan(45);
        expect(steps.length).toBeLessThan(60);
        // Fast in the middle of the way, slow at its turning points.
        expect(Math.min(...steps)).toBeLessThan(400);
        expect(Math.max(...steps)).toBeGreaterThan(1500);
    });

    it('fades in visible steps, each drawn once', () => {
        let ms = 0;
        const levels: number[] = [fadeOpacity(0)];
        while (ms < FADE_MS) {
            ms = nextFadeStep(ms);
            levels.push(fadeOpacity(ms));
        }
        expect(levels[0]).toBe(0);
        expect(levels.at(-1)).toBe(1);
        expect(levels.length).toBeLessThanOrEqual(FADE_STEPS + 1);
        for (let i = 1; i < levels.length; i++) expect(levels[i]!).toBeGreaterThan(levels[i - 1]!);
    });

    it('with less motion asked for, changes pictures without a fade and holds them still at 1.04', () => {
        vi.stubGlobal('matchMedia', (q: string) => ({ matches: q.includes('reduce'), addEventListener: () => undefined, removeEventListener: () => undefined }));
        const { container } = render(<BackgroundSlideshow />);
        expect(drift(container)).toBe('scale(1.04)');
        const first = shown(container);
        act(() => vi.advanceTimersByTime(10_050));
        // One picture at once, the next one already fully shown.
        expect(shown(container)).toHaveLength(1);
        expect(shown(container)).not.toEqual(first);
        expect(container.querySelector<HTMLElement>('.slide')!.style.opacity).toBe('1');
        act(() => vi.advanceTimersByTime(20_000));
        expect(drift(container)).toBe('scale(1.04)');
        vi.unstubAllGlobals();
    });
});
