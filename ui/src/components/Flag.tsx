import type { Locale } from '../i18n';

/** Language flags drawn on a 24 x 16 grid. */
export function Flag({ locale, className }: { locale: Locale; className?: string }) {
    const common = { viewBox: '0 0 24 16', width: 18, height: 12, className: `flag ${className ?? ''}`, 'aria-hidden': true };
    if (locale === 'ru') {
        return (
            <svg {...common}>
                <rect width="24" height="16" fill="#fff" />
                <rect y="5.333" width="24" height="5.334" fill="#0039a6" />
                <rect y="10.667" width="24" height="5.333" fill="#d52b1e" />
            </svg>
        );
    }
    if (locale === 'uk') {
        return (
            <svg {...common}>
                <rect width="24" height="8" fill="#005BBB" />
                <rect y="8" width="24" height="8" fill="#FFD500" />
            </svg>
        );
    }
    return (
        <svg {...common}>
            <clipPath id="flag-en-clip">
                <rect width="24" height="16" />
            </clipPath>
            <g clipPath="url(#flag-en-clip)">
                <rect width="24" height="16" fill="#012169" />
                <path d="M0 0L24 16M24 0L0 16" stroke="#fff" strokeWidth="3.2" />
                <path d="M0 0L24 16M24 0L0 16" stroke="#C8102E" strokeWidth="1.2" />
                <path d="M12 0V16M0 8H24" stroke="#fff" strokeWidth="5" />
                <path d="M12 0V16M0 8H24" stroke="#C8102E" strokeWidth="3" />
            </g>
        </svg>
    );
}
