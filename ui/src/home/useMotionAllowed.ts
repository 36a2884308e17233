import { useEffect, useState } from 'react';

/** Whether decorative motion may run: the window is shown and focused and the user has not asked
 *  for reduced motion. A minimised, covered or unfocused launcher draws nothing that moves. */
export function motionAllowed(): boolean {
    if (document.hidden || !document.hasFocus()) return false;
    return !window.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
}

export function useMotionAllowed(): boolean {
    const [allowed, setAllowed] = useState(motionAllowed);
    useEffect(() => {
        const update = () => setAllowed(motionAllowed());
        const reduced = window.matchMedia?.('(prefers-reduced-motion: reduce)');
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
    return allowed;
}
