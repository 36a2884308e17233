import './launch.css';
import { useEffect, useRef, useState } from 'react';
import { AlertTriangle, Check, Copy, RotateCw, Wrench, X } from 'lucide-react';
import type { GameCrashed } from '../bridge';
import { ModalDialog, SoundButton } from '../components';
import { useI18n } from '../i18n';

const COPIED_MS = 2_000;

export interface CrashDialogProps {
    crash: GameCrashed;
    onClose: () => void;
    onRetry: () => void;
    onRepair: () => void;
}

export function CrashDialog({ crash, onClose, onRetry, onRepair }: CrashDialogProps) {
    const { t } = useI18n();
    const [copied, setCopied] = useState(false);
    const timer = useRef<number | undefined>(undefined);
    useEffect(() => () => window.clearTimeout(timer.current), []);

    const hasCode = crash.exit_code !== null && crash.exit_code !== undefined;
    const seconds = String(crash.ran_seconds ?? 0);
    const tail = crash.log_tail ?? '';

    const copy = () => {
        const text = tail || t('crashNoLog', { code: hasCode ? String(crash.exit_code) : '?', seconds });
        navigator.clipboard?.writeText(text).then(
            () => {
                setCopied(true);
                window.clearTimeout(timer.current);
                timer.current = window.setTimeout(() => setCopied(false), COPIED_MS);
            },
            () => undefined,
        );
    };

    return (
        <ModalDialog onClose={onClose} layer={3} className="alert-dialog crash-dialog" labelledBy="crash-title">
            <div className="dialog-head">
                <span className="dialog-icon dialog-icon-danger" aria-hidden>
                    <AlertTriangle size={20} />
                </span>
                <div className="dialog-head-text">
                    <h2 id="crash-title" className="dialog-title">
                        {t('crashTitle')}
                    </h2>
                    <p className="dialog-subtitle">{t('crashSubtitle')}</p>
                </div>
                <button type="button" className="dialog-close" aria-label={t('crashDismiss')} onClick={onClose}>
                    <X size={16} />
                </button>
            </div>
            <p className="dialog-body">{t('crashBody', { seconds, code: hasCode ? String(crash.exit_code) : '—' })}</p>
            {tail ? (
                <>
                    <div className="crash-log-title">{t('crashLogTitle')}</div>
                    <pre className="crash-log mono" data-testid="crash-log">
                        {tail}
                    </pre>
                </>
            ) : (
                <p className="crash-nolog">{t('crashNoLogHint')}</p>
            )}
            <div className="dialog-actions dialog-actions-start">
                <SoundButton onClick={onRetry}>
                    <RotateCw size={15} aria-hidden />
                    {t('crashRetry')}
                </SoundButton>
                <SoundButton variant="outline" onClick={onRepair}>
                    <Wrench size={15} aria-hidden />
                    {t('crashRepair')}
                </SoundButton>
                <SoundButton variant="ghost" className="crash-copy" onClick={copy}>
                    {copied ? <Check size={15} aria-hidden /> : <Copy size={15} aria-hidden />}
                    {copied ? t('crashCopied') : t('crashCopyLog')}
                </SoundButton>
            </div>
        </ModalDialog>
    );
}
