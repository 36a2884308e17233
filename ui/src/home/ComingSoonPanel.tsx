import { Construction } from 'lucide-react';
import { useI18n, type TextKey } from '../i18n';

export function ComingSoonPanel({ label }: { label: TextKey }) {
    const { t } = useI18n();
    return (
        <div className="coming-soon animate-panel-in-delay-1">
            <div className="coming-soon-card glass-strong">
                <div className="product-line">{t('appName')}</div>
                <h2 className="coming-soon-title">{t(label)}</h2>
                <p className="coming-soon-body">{t('comingSoonBody')}</p>
                <span className="soon-badge">
                    <Construction size={14} aria-hidden />
                    {t('comingSoonBadge')}
                </span>
            </div>
        </div>
    );
}
