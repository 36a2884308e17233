import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BackgroundSlideshow, driftTransform } from '../src/home/BackgroundSlideshow';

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
});
