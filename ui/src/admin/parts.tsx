// Small pieces shared by the administration tabs.
import { AlertCircle, RefreshCw } from 'lucide-react';
import { SoundButton, Spinner } from '../components';
import { useI18n } from '../i18n';
import { pageCount } from './rules';

export function RefreshButton({ loading, onClick }: { loading: boolean; onClick: () => void }) {
    const { t } = useI18n();
    return (
        <SoundButton variant="outline" size="sm" disabled={loading} onClick={onClick} aria-label={t('adminRefresh')}>
            {loading ? <Spinner size={14} /> : <RefreshCw size={14} aria-hidden />}
            {!loading && t('adminRefresh')}
        </SoundButton>
    );
}

/** The tab's error line. Its line is kept while empty, so a message never pushes the buttons and
 *  rows under it away from the pointer that pressed one of them. */
export function ErrorLine({ text }: { text: string }) {
    return (
        <div className="admin-error" role="alert">
            {text && (
                <>
                    <AlertCircle size={14} aria-hidden className="admin-error-icon" />
                    <span>{text}</span>
                </>
            )}
        </div>
    );
}

export function AdminFlagToggle({ on, danger, label, onToggle }: { on: boolean; danger?: boolean; label: string; onToggle: () => void }) {
    return (
        <button
            type="button"
            className={`flag-toggle${on ? ' flag-on' : ''}${on && danger ? ' flag-danger' : ''}`}
            aria-pressed={on}
            aria-label={label}
            onClick={onToggle}
        >
            {on ? 'ON' : 'OFF'}
        </button>
    );
}

export function Pager({ page, total, onPage }: { page: number; total: number; onPage: (page: number) => void }) {
    const { t } = useI18n();
    const pages = pageCount(total);
    return (
        <div className="admin-footer">
            <span className="muted small">{t('adminTotal', { count: String(total) })}</span>
            <div className="pager">
                <SoundButton variant="outline" size="icon-sm" disabled={page <= 1} onClick={() => onPage(page - 1)}>
                    ←
                </SoundButton>
                <span className="pager-text mono">
                    {page} / {pages}
                </span>
                <SoundButton variant="outline" size="icon-sm" disabled={page >= pages} onClick={() => onPage(page + 1)}>
                    →
                </SoundButton>
            </div>
        </div>
    );
}
