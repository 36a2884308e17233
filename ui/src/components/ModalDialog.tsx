import { useEffect, useId, useRef, type ReactNode } from 'react';

// Open dialogs, last opened on top: Escape closes only the topmost one.
const openStack: string[] = [];

export interface ModalDialogProps {
    onClose: () => void;
    /** Stacking layer: higher draws above lower. */
    layer?: 1 | 2 | 3;
    className?: string;
    labelledBy?: string;
    closeOnEscape?: boolean;
    children: ReactNode;
}

/** A modal panel over a dimmed, blurred backdrop; a click on the backdrop closes it. */
export function ModalDialog({ onClose, layer = 1, className, labelledBy, closeOnEscape = true, children }: ModalDialogProps) {
    const id = useId();
    const closeRef = useRef(onClose);
    closeRef.current = onClose;

    useEffect(() => {
        openStack.push(id);
        const onKey = (e: KeyboardEvent) => {
            if (e.key !== 'Escape' || !closeOnEscape || openStack.at(-1) !== id) return;
            e.preventDefault();
            closeRef.current();
        };
        window.addEventListener('keydown', onKey);
        return () => {
            window.removeEventListener('keydown', onKey);
            const at = openStack.lastIndexOf(id);
            if (at >= 0) openStack.splice(at, 1);
        };
    }, [id, closeOnEscape]);

    return (
        <div className={`modal-layer modal-layer-${layer}`}>
            <div className="modal-backdrop" aria-hidden onClick={() => closeRef.current()} />
            <div role="dialog" aria-modal="true" aria-labelledby={labelledBy} className={`modal-panel glass-strong ${className ?? ''}`}>
                {children}
            </div>
        </div>
    );
}
