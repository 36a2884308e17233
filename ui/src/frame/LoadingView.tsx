import { useI18n } from '../i18n';

export function LoadingView({ bar = true }: { bar?: boolean }) {
    const { t } = useI18n();
    return (
        <div className="loading-view boot-fade-in">
            {bar && (
                <div className="progress-track loading-track">
                    <div className="splash-bar-indeterminate" />
                </div>
            )}
            <div className="loading-text">{t('loading')}</div>
        </div>
    );
}
