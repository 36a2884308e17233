// The client-files check started from the settings dialog, with its own progress listener.
import { useRef, useState } from 'react';
import { gravitRepair, listen, type DeployProgress } from '../bridge';
import { repairErrorText } from '../launch';
import { useI18n } from '../i18n';
import { useUiSounds } from '../sound';

export interface RepairState {
    repairing: boolean;
    done: boolean;
    error: string;
    progress: DeployProgress | null;
    start: () => void;
}

export function useRepair(profileUuid: string | null): RepairState {
    const { t } = useI18n();
    const { play } = useUiSounds();
    const [repairing, setRepairingState] = useState(false);
    const repairingRef = useRef(false);
    const [done, setDone] = useState(false);
    const [error, setError] = useState('');
    const [progress, setProgress] = useState<DeployProgress | null>(null);
    const setRepairing = (v: boolean) => {
        repairingRef.current = v;
        setRepairingState(v);
    };

    const start = () => {
        if (repairingRef.current) return;
        setDone(false);
        setError('');
        setProgress(null);
        setRepairing(true);
        const unlisten = listen<DeployProgress>('deploy-progress', setProgress);
        gravitRepair(profileUuid)
            .then(
                () => {
                    setDone(true);
                    play('success');
                },
                (e: unknown) => {
                    setDone(false);
                    setError(repairErrorText(e) || t('repairFail'));
                },
            )
            .finally(() => {
                unlisten();
                setRepairing(false);
                setProgress(null);
            });
    };

    return { repairing, done, error, progress, start };
}
