import { useEffect, useState, type MouseEvent } from 'react';
import { Minus, X } from 'lucide-react';
import { closeWindow, getAppVersion, minimizeWindow, startDragging } from '../bridge';
import { LogoImage } from '../components';
import { useI18n } from '../i18n';
import { useUiSounds } from '../sound';

export function TitleBar() {
    const { t } = useI18n();
    const { play } = useUiSounds();
    const [version, setVersion] = useState('…');

    useEffect(() => {
        let alive = true;
        getAppVersion().then(
            (v) => alive && setVersion(v),
            () => alive && setVersion(''),
        );
        return () => {
            alive = false;
        };
    }, []);

    const onDragDown = (e: MouseEvent) => {
        if (e.button === 0) startDragging();
    };
    const act = (e: MouseEvent, run: () => void) => {
        e.preventDefault();
        e.stopPropagation();
        run();
    };

    return (
        <header className="titlebar">
            <div className="titlebar-drag" onMouseDown={onDragDown}>
                <LogoImage size={24} className="titlebar-logo" />
                <span className="titlebar-name">{t('appName')}</span>
            </div>
            <div className="titlebar-controls" onMouseDown={(e) => e.stopPropagation()}>
                <span className="titlebar-version">v{version}</span>
                <button
                    type="button"
                    className="titlebar-btn"
                    aria-label={t('minimize')}
                    onMouseDown={(e) =>
                        act(e, () => {
                            play('click');
                            minimizeWindow();
                        })
                    }
                >
                    <Minus size={14} />
                </button>
                <button
                    type="button"
                    className="titlebar-btn titlebar-close"
                    aria-label={t('close')}
                    onMouseDown={(e) =>
                        act(e, () => {
                            play('tab');
                            closeWindow();
                        })
                    }
                >
                    <X size={14} />
                </button>
            </div>
        </header>
    );
}
