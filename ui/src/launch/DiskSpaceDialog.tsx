import './launch.css';
import { HardDrive, X } from 'lucide-react';
import { ModalDialog, SoundButton } from '../components';
import { formatBytes } from '../home/format';
import { useI18n } from '../i18n';
import type { DiskShortage } from './launchErrorText';

export interface DiskSpaceDialogProps {
    shortage: DiskShortage;
    onCancel: () => void;
    onContinue: () => void;
}

export function DiskSpaceDialog({ shortage, onCancel, onContinue }: DiskSpaceDialogProps) {
    const { t } = useI18n();
    return (
        <ModalDialog onClose={onCancel} layer={2} className="alert-dialog" labelledBy="disk-title">
            <div className="dialog-head">
                <span className="dialog-icon dialog-icon-warn" aria-hidden>
                    <HardDrive size={20} />
                </span>
                <div className="dialog-head-text">
                    <h2 id="disk-title" className="dialog-title">
                        {t('diskSpaceTitle')}
                    </h2>
                    <p className="dialog-subtitle">{t('diskSpaceSubtitle')}</p>
                </div>
                <button type="button" className="dialog-close" aria-label={t('close')} onClick={onCancel}>
                    <X size={16} />
                </button>
            </div>
            <p className="dialog-body">
                {t('diskSpaceBody', { free: formatBytes(shortage.free), needed: formatBytes(shortage.needed) })}
            </p>
            <div className="dialog-actions">
                <SoundButton variant="outline" onClick={onCancel}>
                    {t('diskSpaceCancel')}
                </SoundButton>
                <SoundButton onClick={onContinue}>{t('diskSpaceContinue')}</SoundButton>
            </div>
        </ModalDialog>
    );
}
