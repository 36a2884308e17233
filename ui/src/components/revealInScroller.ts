import { useLayoutEffect, type RefObject } from 'react';

function nearestScroller(el: HTMLElement): HTMLElement | null {
    for (let p = el.parentElement; p; p = p.parentElement) {
        const overflow = getComputedStyle(p).overflowY;
        if ((overflow === 'auto' || overflow === 'scroll') && p.scrollHeight > p.clientHeight) return p;
    }
    return null;
}

// The element's top inside the scroller's content, from layout offsets: an entrance animation's
// transform must not count. Null when the scroller is not among the offset parents.
function topInside(el: HTMLElement, scroller: HTMLElement): number | null {
    let top = 0;
    for (let node: HTMLElement | null = el; node; node = node.offsetParent as HTMLElement | null) {
        if (node === scroller) return top;
        top += node.offsetTop;
        if (node.offsetParent === scroller) return top;
    }
    return null;
}

// Room left under a revealed element, so it does not sit on the scroller's edge.
const GAP = 12;

/** Scrolls the nearest scrolling ancestor of `el` (which must be positioned) just enough to show
 *  it whole, or its top when it is taller than the visible part. Outer containers are left alone. */
export function revealInScroller(el: HTMLElement): void {
    const scroller = nearestScroller(el);
    if (!scroller) return;
    const top = topInside(el, scroller);
    if (top === null) return;
    const bottom = top + el.offsetHeight;
    const viewTop = scroller.scrollTop;
    const viewBottom = viewTop + scroller.clientHeight;
    if (top < viewTop || el.offsetHeight > scroller.clientHeight) scroller.scrollTop = top;
    else if (bottom > viewBottom) scroller.scrollTop = Math.ceil(bottom + GAP - scroller.clientHeight);
}

/** Brings the element into view inside its scrolling container each time `shown` turns true. */
export function useRevealWhenShown(ref: RefObject<HTMLElement | null>, shown: boolean): void {
    useLayoutEffect(() => {
        if (shown && ref.current) revealInScroller(ref.current);
    }, [ref, shown]);
}
