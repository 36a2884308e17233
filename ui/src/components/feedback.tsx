import { Check, Loader2, X } from 'lucide-react';
import type { ReactNode } from 'react';

export function Spinner({ size = 16 }: { size?: number }) {
    return <Loader2 size={size} className="spin" aria-hidden />;
}

export function ErrorBox({ children }: { children: ReactNode }) {
    return (
        <div className="error-box" role="alert">
            {children}
        </div>
    );
}

export function InfoBox({ children }: { children: ReactNode }) {
    return (
        <div className="info-box" role="status">
            {children}
        </div>
    );
}

/** One small hint line: a check in green when satisfied, a cross in red otherwise. */
export function AvailabilityHint({ ok, children }: { ok: boolean; children: ReactNode }) {
    return (
        <div className={`hint ${ok ? 'hint-ok' : 'hint-bad'}`}>
            {ok ? <Check size={12} aria-hidden /> : <X size={12} aria-hidden />}
            <span>{children}</span>
        </div>
    );
}
