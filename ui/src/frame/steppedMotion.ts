// Endless animations drawn in software. Where a graphics processor composites the page, the
// endless animations (the update screen's pulse ring, the sliding progress bar) run as plain CSS
// on transform and opacity and cost nothing to draw. Where the page is painted in software (the
// window says so with `data-rendering="software"` on the root element), every frame of them is a
// repaint: there they run as the same curves sampled at a modest frame rate, held still while
// nothing of them can be seen (the faded-out ring, the bar outside its track).

/** A CSS cubic-bezier timing function as a function of progress (0..1). */
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): (p: number) => number {
    const at = (a: number, b: number, t: number) => 3 * a * t * (1 - t) ** 2 + 3 * b * t * t * (1 - t) + t ** 3;
    return (p) => {
        if (p <= 0) return 0;
        if (p >= 1) return 1;
        // The curve's x grows with t: bisection finds the t whose x is p.
        let lo = 0;
        let hi = 1;
        for (let i = 0; i < 40; i++) {
            const mid = (lo + hi) / 2;
            if (at(x1, x2, mid) < p) lo = mid;
            else hi = mid;
        }
        return at(y1, y2, (lo + hi) / 2);
    };
}

export interface SteppedMotion {
    name: string;
    durationMs: number;
    fps: number;
    /** The part of the cycle that moves (0..1); the rest holds the last frame. */
    moving: number;
    easing: (p: number) => number;
    /** The frame at eased progress e (0..1) as CSS declarations. */
    frame: (e: number) => string;
    /** Whether nothing can be seen at eased progress e: such frames are not drawn. */
    hidden?: (e: number) => boolean;
    /** Eased progress is rounded to this many steps; a frame that rounds to the last one's value
     *  is not drawn. */
    levels?: number;
}

const pct = (x: number) => `${(x * 100).toFixed(3)}%`;

/** Keyframes holding each frame until the next (used with `steps(1, end)`). */
export function steppedKeyframes(m: SteppedMotion): string {
    const count = Math.max(1, Math.round((m.durationMs * m.moving * m.fps) / 1000));
    const rules: string[] = [];
    let last = '';
    let shown = false;
    for (let i = 0; i <= count; i++) {
        const at = (i / count) * m.moving;
        const exact = m.easing(i / count);
        const eased = m.levels ? Math.round(exact * m.levels) / m.levels : exact;
        const hidden = m.hidden?.(eased) ?? false;
        // Of a run of frames that cannot be seen, only the first is drawn; it holds until the
        // thing shows again.
        if (hidden && !shown && i > 0) continue;
        shown = !hidden;
        const frame = m.frame(eased);
        if (frame === last) continue;
        rules.push(`${pct(at)} { ${frame} }`);
        last = frame;
    }
    rules.push(`100% { ${m.frame(1)} }`);
    return `@keyframes ${m.name} { ${rules.join(' ')} }`;
}

const PULSE_RING: SteppedMotion = {
    name: 'pulse-ring-stepped',
    durationMs: 2000,
    fps: 15,
    moving: 0.7,
    easing: cubicBezier(0.66, 0, 0, 1),
    // Steps of 2.5 % opacity and a fifth of a pixel of growth.
    levels: 40,
    frame: (e) => `transform: scale(calc(var(--pulse-ring-start) + (1 - var(--pulse-ring-start)) * ${e.toFixed(3)})); opacity: ${(1 - e).toFixed(3)};`,
};

// The bar is a third of its track: it shows while between −100 % and +300 % of its own width.
const BAR_FROM = -120;
const BAR_TO = 420;
const SLIDING_BAR: SteppedMotion = {
    name: 'bar-slide-stepped',
    durationMs: 1350,
    fps: 24,
    moving: 1,
    easing: cubicBezier(0.42, 0, 0.58, 1),
    frame: (e) => `transform: translateX(${(BAR_FROM + (BAR_TO - BAR_FROM) * e).toFixed(1)}%);`,
    hidden: (e) => {
        const x = BAR_FROM + (BAR_TO - BAR_FROM) * e;
        return x <= -100 || x >= 300;
    },
};

/** The style sheet for software rendering. */
export function steppedMotionCss(): string {
    return [
        steppedKeyframes(PULSE_RING),
        steppedKeyframes(SLIDING_BAR),
        `[data-rendering='software'] .animate-pulse-ring { animation-name: ${PULSE_RING.name}; animation-timing-function: steps(1, end); }`,
        `[data-rendering='software'] .splash-bar-indeterminate { animation-name: ${SLIDING_BAR.name}; animation-timing-function: steps(1, end); }`,
    ].join('\n');
}

/** Adds the stepped animations when the window paints the page in software. */
export function installSteppedMotion(doc: Document = document): void {
    if (doc.documentElement.dataset.rendering !== 'software') return;
    const style = doc.createElement('style');
    style.textContent = steppedMotionCss();
    doc.head.appendChild(style);
}
