import { useEffect, useState } from 'react';

const REDUCED = '(prefers-reduced-motion: reduce)';

/** Whether the window is shown and focused: a minimised, covered or unfocused launcher draws
 *  nothing that moves. */
export function windowActive(): boolean {
    return !document.hidden && document.hasFocus();
}

/** Whether the user has asked the system for less motion. */
export function prefersReducedMotion(): boolean {
    return window.matchMedia?.(REDUCED).matches === true;
}

export interface MotionState {
    active: boolean;
    reduced: boolean;
}

export function useMotionState(): MotionState {
    const [state, setState] = useState<MotionState>(() => ({ active: windowActive(), reduced: prefersReducedMotion() }));
    useEffect(() => {
        const update = () =>
            setState((s) => {
                const next = { active: windowActive(), reduced: prefersReducedMotion() };
                return next.active === s.active && next.reduced === s.reduced ? s : next;
            });
        const reduced = window.matchMedia?.(REDUCED);
        document.addEventListener('visibilitychange', update);
        window.addEventListener('focus', update);
        window.addEventListener('blur', update);
        reduced?.addEventListener?.('change', update);
        return () => {
            document.removeEventListener('visibilitychange', update);
            window.removeEventListener('focus', update);
            window.removeEventListener('blur', update);
            reduced?.removeEventListener?.('change', update);
        };
    }, []);
    return state;
}
