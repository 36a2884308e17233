import { useLayoutEffect, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { LanguagePicker } from './LanguagePicker';
import { LogoImage } from './LogoImage';

export interface AuthPanelProps {
    title: string;
    subtitle?: ReactNode;
    children: ReactNode;
    footer?: ReactNode;
    className?: string;
    showLogo?: boolean;
    /** Stay centred as the content changes (a card that needs the window's whole height). */
    centred?: boolean;
}

// The area's own paddings (screens.css); the bottom one is larger, so the centre sits a little
// above the middle. Read from here, not from the style: the anchored area's inline style replaces
// them, and a later centring must not take its zero top for the stylesheet's.
const AREA_TOP_PX = 16;
const AREA_BOTTOM_PX = 56;

/** Room under the panel that centres it in its area as it is now. */
function centringRoom(area: HTMLElement, panel: HTMLElement): number {
    const inner = area.clientHeight - AREA_TOP_PX - AREA_BOTTOM_PX;
    return Math.max(0, Math.floor((inner - panel.offsetHeight) / 2));
}

/** A sign-in flow panel, centred where it first appears. From then on its bottom edge stays put and
 *  it grows upwards, and once it fills the area its content scrolls: a message that appears above
 *  the buttons (a refused sign-in, a verification status) leaves the button just pressed under the
 *  pointer that pressed it. */
export function AuthPanel({ title, subtitle, children, footer, className, showLogo = true, centred = false }: AuthPanelProps) {
    const area = useRef<HTMLDivElement>(null);
    const panel = useRef<HTMLElement>(null);
    const [room, setRoom] = useState<number | null>(null);
    // The button last pressed, and where it was, while the pointer stays on it.
    const pinned = useRef<{ button: HTMLElement; top: number } | null>(null);

    useLayoutEffect(() => {
        const a = area.current;
        const p = panel.current;
        if (centred || !a || !p) return;
        const settle = () => {
            if (!pinned.current) setRoom(centringRoom(a, p));
        };
        settle();
        // Late fonts and a new window size centre it again, until a button has been pressed.
        let height = a.clientHeight;
        const observer =
            typeof ResizeObserver === 'function'
                ? new ResizeObserver(() => {
                      if (a.clientHeight === height) return;
                      height = a.clientHeight;
                      settle();
                  })
                : null;
        observer?.observe(a);
        document.fonts?.addEventListener?.('loadingdone', settle);
        return () => {
            observer?.disconnect();
            document.fonts?.removeEventListener?.('loadingdone', settle);
        };
    }, [centred]);

    // After every change of the content: what the panel could not take by growing upwards is taken
    // by scrolling its content, so the pressed button does not move.
    useLayoutEffect(() => {
        const pin = pinned.current;
        const p = panel.current;
        if (!pin || !p) return;
        if (!pin.button.isConnected) {
            pinned.current = null;
            return;
        }
        const moved = pin.button.getBoundingClientRect().top - pin.top;
        if (Math.abs(moved) >= 0.5) p.scrollTop += Math.round(moved);
    });

    const onPress = (e: MouseEvent) => {
        const button = (e.target as HTMLElement).closest('button');
        if (!button || centred) return;
        pinned.current = { button, top: button.getBoundingClientRect().top };
        button.addEventListener(
            'pointerleave',
            () => {
                if (pinned.current?.button === button) pinned.current = null;
            },
            { once: true },
        );
    };

    const anchored = room === null ? undefined : { justifyContent: 'flex-end', paddingTop: 0, paddingBottom: AREA_BOTTOM_PX + room };
    return (
        <div className="auth-area" ref={area} style={anchored}>
            <section ref={panel} className={`auth-panel animate-panel-in ${className ?? ''}`} onClickCapture={onPress}>
                {showLogo && (
                    <div className="auth-logo">
                        <LogoImage size={44} />
                    </div>
                )}
                <div className="product-line">Project Quorvane</div>
                <h1 className="auth-title">{title}</h1>
                {subtitle && <p className="auth-subtitle">{subtitle}</p>}
                <div className="auth-body">{children}</div>
                {footer && <div className="auth-footer">{footer}</div>}
                <div className="auth-divider" />
                <LanguagePicker variant="compact" />
            </section>
        </div>
    );
}
