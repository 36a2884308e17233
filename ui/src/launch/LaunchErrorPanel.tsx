import { RotateCw, Settings, Wrench } from 'lucide-react';
import { SoundButton } from '../components';
import { useI18n } from '../i18n';
import './launch.css';
import { classifyLaunchError, GENERIC_OUTCOME, type LaunchErrorAction } from './classifyLaunchError';

export const RAW_TEXT_LIMIT = 400;

export interface LaunchErrorPanelProps {
    text: string;
    launching: boolean;
    /** Repair is refused while a launch runs or the game is up. */
    repairBlocked?: boolean;
    onRetry: () => void;
    onRepair: () => void;
    onSettings: () => void;
}

export function LaunchErrorPanel({ text, launching, repairBlocked = false, onRetry, onRepair, onSettings }: LaunchErrorPanelProps) {
    const { t } = useI18n();
    const outcome = classifyLaunchError(text);
    const description = t(outcome.description);
    const showRaw = outcome === GENERIC_OUTCOME && text.trim() !== '' && text !== description;

    const button = (action: LaunchErrorAction) => {
        const primary = action === 'retry' ? 'default' : 'outline';
        if (action === 'retry') {
            return (
                <SoundButton key={action} variant={primary} size="sm" disabled={launching} onClick={onRetry}>
                    <RotateCw size={14} className={launching ? 'spin' : undefined} aria-hidden />
                    {t('launchErrActionRetry')}
                </SoundButton>
            );
        }
        if (action === 'repair') {
            return (
                <SoundButton key={action} variant={primary} size="sm" disabled={repairBlocked} onClick={onRepair}>
                    <Wrench size={14} aria-hidden />
                    {t('launchErrActionRepair')}
                </SoundButton>
            );
        }
        return (
            <SoundButton key={action} variant={primary} size="sm" onClick={onSettings}>
                <Settings size={14} aria-hidden />
                {t('launchErrActionSettings')}
            </SoundButton>
        );
    };

    return (
        <div className="launch-error" role="alert" data-testid="launch-error">
            <div className="launch-error-caption">{t('opsFault')}</div>
            <div className="launch-error-title">{t(outcome.title)}</div>
            <p className="launch-error-desc">{description}</p>
            {showRaw && <pre className="launch-error-raw mono">{text.slice(0, RAW_TEXT_LIMIT)}</pre>}
            <div className="launch-error-actions">{outcome.actions.map(button)}</div>
        </div>
    );
}
