import { ArrowLeft, X } from 'lucide-react';
import type { UpdatePhase } from '../bridge';
import { closeWindow } from '../bridge';
import { LogoImage, SoundButton } from '../components';
import { useI18n } from '../i18n';

export interface UpdateScreenProps {
    message: string;
    percent: number;
    phase: UpdatePhase;
    /** Error text of an update that failed after the boot; the screen then offers a way out. */
    failure?: string | null;
    onDismissFailure?: () => void;
}

export function isIndeterminate(phase: UpdatePhase, percent: number): boolean {
    return phase === 'check' || phase === 'validate' || (phase === 'download' && percent <= 0);
}

export function barWidth(phase: UpdatePhase, percent: number): number {
    const floor = phase === 'install' ? 100 : 4;
    return Math.min(100, Math.max(floor, percent));
}

export function UpdateScreen({ message, percent, phase, failure, onDismissFailure }: UpdateScreenProps) {
    const { t } = useI18n();
    const indeterminate = !failure && isIndeterminate(phase, percent);
    return (
        <div className="update-screen boot-fade-in">
            <div className="update-logo-wrap">
                <div className="update-logo-glow" aria-hidden />
                {!failure && <div className="update-logo-ring animate-pulse-ring" aria-hidden data-testid="pulse-ring" />}
                <div className="update-logo">
                    <LogoImage size={64} />
                </div>
            </div>
            <div className="product-line">{t('appName')}</div>
            <h1 className="update-title">{phase === 'install' ? t('installingUpdate') : t('updatingLauncher')}</h1>
            {failure ? (
                <>
                    <p className="update-message update-failure" role="alert">
                        {failure}
                    </p>
                    <div className="update-actions">
                        <SoundButton variant="outline" onClick={onDismissFailure}>
                            <ArrowLeft size={16} /> {t('onboardingBack')}
                        </SoundButton>
                        <SoundButton variant="destructive" sound="tab" onClick={closeWindow}>
                            <X size={16} /> {t('close')}
                        </SoundButton>
                    </div>
                </>
            ) : (
                <>
                    <p className="update-message">{message}</p>
                    <div className="progress-track update-track">
                        {indeterminate ? (
                            <div className="splash-bar-indeterminate" />
                        ) : (
                            <div className="progress-fill" style={{ width: `${barWidth(phase, percent)}%` }} />
                        )}
                    </div>
                    {phase === 'download' && percent > 0 && (
                        <div className="update-percent">{Math.round(percent)}%</div>
                    )}
                </>
            )}
        </div>
    );
}
