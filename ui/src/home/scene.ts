// The home backdrop's motion as numbers: the drift of the picture and the steps of a cross-fade.
// Drawing costs a repaint of the whole window each time, so the backdrop is redrawn only when
// something on screen changes by a visible amount: the picture by a whole device pixel, a fade by
// one of its opacity steps.

export const DRIFT_MS = 28_000;
export const FADE_MS = 2_200;
// Opacity steps of a cross-fade; each is a visible change, far apart in time at its ends where
// the ease is slow.
export const FADE_STEPS = 14;
// The picture's scale when the system asks for less motion: still, slightly enlarged.
export const STILL_SCALE = 1.04;

export const ease = (p: number) => 0.5 - Math.cos(Math.PI * p) / 2;

export interface Drift {
    scale: number;
    /** Shift in percent of the picture's own width and height, applied after the scale. */
    x: number;
    y: number;
}

/** The drift at a time: from scale 1.05 to 1.12 shifted by −1.2 % and 0.6 %, and back. */
export function driftAt(ms: number): Drift {
    const cycle = (((ms % (2 * DRIFT_MS)) + 2 * DRIFT_MS) % (2 * DRIFT_MS)) / DRIFT_MS;
    const p = ease(cycle <= 1 ? cycle : 2 - cycle);
    return { scale: 1.05 + 0.07 * p, x: -1.2 * p, y: 0.6 * p };
}

export function driftCss(d: Drift): string {
    return `scale(${d.scale.toFixed(4)}) translate(${d.x.toFixed(3)}%, ${d.y.toFixed(3)}%)`;
}

/** The drift's transform at a time. */
export const driftTransform = (ms: number): string => driftCss(driftAt(ms));

/** How far, in pixels, the farthest-moving corner of a width × height picture (scaled about its
 *  centre) lies apart between two drifts. */
export function driftShift(a: Drift, b: Drift, width: number, height: number): number {
    let most = 0;
    for (const [cx, cy] of [
        [-0.5, -0.5],
        [0.5, -0.5],
        [-0.5, 0.5],
        [0.5, 0.5],
    ] as const) {
        const ax = a.scale * (cx + a.x / 100) * width;
        const bx = b.scale * (cx + b.x / 100) * width;
        const ay = a.scale * (cy + a.y / 100) * height;
        const by = b.scale * (cy + b.y / 100) * height;
        most = Math.max(most, Math.abs(ax - bx), Math.abs(ay - by));
    }
    return most;
}

// How far ahead the next whole-pixel move is looked for, and in which steps.
const LOOK_AHEAD_MS = 4_000;
const LOOK_STEP_MS = 20;

/** The first time after `from`, at which the picture is drawn, when it has moved by at least one
 *  pixel (width and height in device pixels). At the turning points, where it barely moves, the
 *  answer is at most a few seconds ahead. */
export function nextDriftMove(from: number, width: number, height: number): number {
    const drawn = driftAt(from);
    for (let t = from + LOOK_STEP_MS; t < from + LOOK_AHEAD_MS; t += LOOK_STEP_MS) {
        if (driftShift(drawn, driftAt(t), width, height) >= 1) return t;
    }
    return from + LOOK_AHEAD_MS;
}

/** The opacity a fade shows `ms` into it, held at its last step until the next one. */
export function fadeOpacity(ms: number): number {
    if (ms >= FADE_MS) return 1;
    return Math.floor(ease(Math.max(0, ms) / FADE_MS) * FADE_STEPS) / FADE_STEPS;
}

/** When, `ms` into a fade, its next step is due. */
export function nextFadeStep(ms: number): number {
    const level = Math.round(fadeOpacity(ms) * FADE_STEPS) + 1;
    if (level >= FADE_STEPS) return FADE_MS;
    // ease(p) = level / steps  ⇔  p = acos(1 − 2 · level / steps) / π, to the next whole
    // millisecond at which the step shows (rounding may want one more).
    let at = Math.ceil((Math.acos(1 - (2 * level) / FADE_STEPS) / Math.PI) * FADE_MS);
    while (at < FADE_MS && Math.round(fadeOpacity(at) * FADE_STEPS) < level) at++;
    return Math.max(ms + 1, at);
}
