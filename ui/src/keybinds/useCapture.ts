// While a row waits for a key, every key and mouse press in the window goes to it first.
import { useEffect, useRef } from 'react';
import type { Modifier } from './rows';
import { gameKeyName, heldModifier, LONE_MODIFIER_CODES, MOUSE_BUTTONS } from './bindings';

export const CONTROLS_CLASS = 'kb-controls';

export interface CaptureHandlers {
    bind: (code: string, mods: Modifier[]) => void;
    unbind: () => void;
    cancel: () => void;
}

export function useCapture(active: boolean, handlers: CaptureHandlers) {
    const ref = useRef(handlers);
    ref.current = handlers;

    // A consumed press must not also click whatever lies under the pointer; its click comes after the
    // capture has ended, so this listener lives as long as the editor.
    const swallowClick = useRef(false);
    useEffect(() => {
        const onDown = () => {
            swallowClick.current = false;
        };
        const onClick = (e: MouseEvent) => {
            // Only a pointer click (detail > 0) follows a press; keyboard activation is never eaten.
            if (!swallowClick.current || e.detail === 0) return;
            swallowClick.current = false;
            e.preventDefault();
            e.stopPropagation();
        };
        window.addEventListener('mousedown', onDown, true);
        window.addEventListener('click', onClick, true);
        return () => {
            window.removeEventListener('mousedown', onDown, true);
            window.removeEventListener('click', onClick, true);
        };
    }, []);

    useEffect(() => {
        if (!active) return;
        const onKey = (e: KeyboardEvent) => {
            e.preventDefault();
            e.stopPropagation();
            if (e.key === 'Escape') return ref.current.cancel();
            if (e.key === 'Backspace' || e.key === 'Delete') return ref.current.unbind();
            if (LONE_MODIFIER_CODES.has(e.code)) return;
            const name = gameKeyName(e.code);
            if (name) ref.current.bind(name, heldModifier(e));
        };
        const insideControls = (e: Event) => e.target instanceof Element && e.target.closest(`.${CONTROLS_CLASS}`) !== null;
        const onMouse = (e: MouseEvent) => {
            if (insideControls(e)) return;
            e.preventDefault();
            e.stopPropagation();
            swallowClick.current = true;
            const name = MOUSE_BUTTONS[e.button];
            if (name) ref.current.bind(name, heldModifier(e));
        };
        const onMenu = (e: MouseEvent) => {
            if (!insideControls(e)) e.preventDefault();
        };
        window.addEventListener('keydown', onKey, true);
        window.addEventListener('mousedown', onMouse, true);
        window.addEventListener('contextmenu', onMenu, true);
        return () => {
            window.removeEventListener('keydown', onKey, true);
            window.removeEventListener('mousedown', onMouse, true);
            window.removeEventListener('contextmenu', onMenu, true);
        };
    }, [active]);
}
