import type { ReactNode } from 'react';
import { LanguagePicker } from './LanguagePicker';
import { LogoImage } from './LogoImage';

export interface AuthPanelProps {
    title: string;
    subtitle?: ReactNode;
    children: ReactNode;
    footer?: ReactNode;
    className?: string;
    showLogo?: boolean;
}

export function AuthPanel({ title, subtitle, children, footer, className, showLogo = true }: AuthPanelProps) {
    return (
        <div className="auth-area">
            <section className={`auth-panel animate-panel-in ${className ?? ''}`}>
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
