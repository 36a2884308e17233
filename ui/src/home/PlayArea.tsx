import { Activity, Play, Signal, Users } from 'lucide-react';
import type { ServerStatus } from '../bridge';
import { SoundButton } from '../components';
import { useI18n, type TextKey } from '../i18n';

export type PlayState = 'launching' | 'inGame' | 'repairing' | 'ready';

export function playState(launching: boolean, inGame: boolean, repairing: boolean): PlayState {
    if (launching) return 'launching';
    if (inGame) return 'inGame';
    if (repairing) return 'repairing';
    return 'ready';
}

const PLAY_LABELS: Record<PlayState, TextKey> = {
    launching: 'launching',
    inGame: 'playing',
    repairing: 'repairRunning',
    ready: 'play',
};

export function PlayButton({ state, onPlay }: { state: PlayState; onPlay: () => void }) {
    const { t } = useI18n();
    return (
        <SoundButton
            className={`play-btn play-${state}`}
            sound="play"
            hoverSound={false}
            disabled={state !== 'ready'}
            data-testid="play-button"
            onClick={onPlay}
        >
            <Play size={20} className="play-icon" fill="currentColor" aria-hidden />
            <span>{t(PLAY_LABELS[state])}</span>
        </SoundButton>
    );
}

export function StatusChips({ status }: { status: ServerStatus | null }) {
    const { t } = useI18n();
    const game = status?.game_online === true;
    return (
        <div className="status-chips" data-testid="status-chips">
            <span className={`status-chip${status?.online ? ' status-online' : ''}`}>
                <Signal size={14} aria-hidden />
                {status?.online ? t('online') : t('offline')}
            </span>
            <span className="status-chip">
                <Users size={14} aria-hidden />
                {game ? status.players.toLocaleString() : '—'}
            </span>
            <span className="status-chip">
                <Activity size={14} aria-hidden />
                {game ? `${status.ping_ms} ${t('msUnit')}` : '—'}
            </span>
        </div>
    );
}
