import { Coffee, Download, FolderSync, Rocket, ShieldCheck } from 'lucide-react';
import type { DeployProgress } from '../bridge';
import './home.css';
import { useI18n } from '../i18n';
import { deployPhaseLabel, progressView, roundPercent, type PhaseIcon } from './format';

const ICONS: Record<PhaseIcon, typeof Download> = {
    download: Download,
    shield: ShieldCheck,
    folder: FolderSync,
    coffee: Coffee,
    rocket: Rocket,
};

export function DeployProgressPanel({ progress }: { progress: DeployProgress }) {
    const { t } = useI18n();
    const label = deployPhaseLabel(progress.phase);
    const view = progressView(progress);
    const Icon = ICONS[label.icon];
    return (
        <div className="deploy-panel" data-testid="deploy-progress" role="status">
            <div className="deploy-texture" aria-hidden />
            <div className="deploy-head">
                <div className="deploy-phase">
                    <span className="deploy-icon" aria-hidden>
                        <Icon size={16} />
                    </span>
                    <div className="deploy-phase-text">
                        <div className="deploy-label">{label.key ? t(label.key) : label.raw}</div>
                        <div className="deploy-file mono">{progress.file || ' '}</div>
                    </div>
                </div>
                <div className="deploy-percent mono">
                    {view.percent === null ? t('syncing') : `${roundPercent(view.percent)}%`}
                </div>
            </div>
            <div className="deploy-track">
                {view.percent === null ? (
                    <div className="deploy-fill deploy-fill-indeterminate" />
                ) : (
                    <div className="deploy-fill" style={{ width: `${view.percent}%` }} />
                )}
                <div className="deploy-sheen" aria-hidden />
            </div>
            <dl className="deploy-stats">
                <div>
                    <dt>{t('downloadDone')}</dt>
                    <dd className="mono">{view.done}</dd>
                </div>
                <div>
                    <dt>{t('downloadLeft')}</dt>
                    <dd className="mono">{view.left}</dd>
                </div>
                <div>
                    <dt>{t('downloadSpeed')}</dt>
                    <dd className="mono">{view.speed}</dd>
                </div>
            </dl>
        </div>
    );
}
