import { useEffect, useMemo, useState } from 'react';
import { Keyboard, Loader2, RotateCcw, Save, Search, X } from 'lucide-react';
import { keybindsGet, keybindsSet } from '../bridge';
import { SoundButton } from '../components';
import { useI18n } from '../i18n';
import { useUiSounds } from '../sound';
import {
    bindingLabel,
    conflictingKeys,
    defaultBindings,
    isUnbound,
    loadBindings,
    rowLabel,
    rowNote,
    storedBindings,
    UNBOUND,
    visibleRows,
    type BindingMap,
} from './bindings';
import { ALL_GROUP, keybindGroups, type Modifier } from './rows';
import { CONTROLS_CLASS, useCapture } from './useCapture';
import './keybinds.css';

type Status = 'idle' | 'saving' | 'saved' | 'error';

const MOD_BUTTONS: ReadonlyArray<[Modifier, string]> = [
    ['CONTROL', 'Ctrl'],
    ['ALT', 'Alt'],
    ['SHIFT', 'Shift'],
];

export function KeyBindingEditor() {
    const { t, locale } = useI18n();
    const { play } = useUiSounds();
    const [bindings, setBindings] = useState<BindingMap>(defaultBindings);
    const [group, setGroup] = useState('all');
    const [search, setSearch] = useState('');
    const [capturing, setCapturing] = useState<string | null>(null);
    const [status, setStatus] = useState<Status>('idle');
    const [errorText, setErrorText] = useState('');
    const [unsaved, setUnsaved] = useState(false);

    useEffect(() => {
        let alive = true;
        keybindsGet().then(
            (answer) => {
                if (!alive) return;
                setBindings(loadBindings(answer));
                setUnsaved(false);
                setStatus('idle');
                setErrorText('');
            },
            (e: unknown) => {
                if (!alive) return;
                setErrorText(typeof e === 'string' ? e : '');
                setStatus('error');
            },
        );
        return () => {
            alive = false;
        };
    }, []);

    const change = (key: string, code: string, mods: Modifier[]) => {
        setBindings((m) => ({ ...m, [key]: { code, mods } }));
        setUnsaved(true);
    };

    useCapture(capturing !== null, {
        bind: (code, mods) => {
            if (capturing === null) return;
            change(capturing, code, mods);
            setCapturing(null);
            play('click');
        },
        unbind: () => capturing !== null && unbind(capturing),
        cancel: () => setCapturing(null),
    });

    const unbind = (key: string) => {
        change(key, UNBOUND, []);
        setCapturing((c) => (c === key ? null : c));
        play('click');
    };

    const toggleMod = (key: string, mod: Modifier) => {
        const current = bindings[key] ?? { code: UNBOUND, mods: [] };
        change(key, current.code, current.mods.includes(mod) ? [] : [mod]);
    };

    const reset = () => {
        play('click');
        setBindings(defaultBindings());
        setUnsaved(true);
        setStatus('idle');
    };

    const save = () => {
        if (!unsaved || status === 'saving') return;
        setStatus('saving');
        setErrorText('');
        play('click');
        keybindsSet(storedBindings(bindings)).then(
            () => {
                setUnsaved(false);
                setStatus('saved');
                play('success');
            },
            (e: unknown) => {
                setErrorText(typeof e === 'string' ? e : '');
                setStatus('error');
            },
        );
    };

    const conflicts = useMemo(() => conflictingKeys(bindings), [bindings]);
    const rows = visibleRows(group, search, locale);
    const groupLabel = (g: { labelRu: string; labelEn: string }) => (locale === 'en' ? g.labelEn : g.labelRu);

    return (
        <div className="kb-editor animate-panel-in-delay-1" data-testid="keybind-editor">
            <div className="kb-card glass-strong">
                <div className="kb-header">
                    <div>
                        <div className="product-line">{t('appName')}</div>
                        <h2 className="kb-title">{t('navControls')}</h2>
                        <p className="kb-hint">{t('controlsHint')}</p>
                    </div>
                    <div className="kb-header-actions">
                        <SoundButton variant="outline" size="sm" sound={false} onClick={reset}>
                            <RotateCcw size={14} aria-hidden />
                            {t('controlsReset')}
                        </SoundButton>
                        <SoundButton size="sm" sound={false} disabled={!unsaved || status === 'saving'} onClick={save}>
                            {status === 'saving' ? <Loader2 size={14} className="spin" aria-hidden /> : <Save size={14} aria-hidden />}
                            {status === 'saving' ? t('controlsSaving') : t('controlsSave')}
                        </SoundButton>
                    </div>
                </div>
                {status === 'saved' && (
                    <div className="kb-status kb-status-ok" role="status">
                        {t('controlsSaved')}
                    </div>
                )}
                {status === 'error' && (
                    <div className="kb-status kb-status-error" role="alert">
                        {errorText || t('controlsSaveFailed')}
                    </div>
                )}
                <div className="input-wrap kb-search">
                    <Search className="input-icon" size={15} aria-hidden />
                    <input
                        className="input"
                        type="search"
                        value={search}
                        placeholder={t('controlsSearch')}
                        aria-label={t('controlsSearch')}
                        onChange={(e) => setSearch(e.target.value)}
                    />
                </div>
                <div className="kb-groups" role="tablist">
                    {[ALL_GROUP, ...keybindGroups].map((g) => (
                        <button
                            key={g.id}
                            type="button"
                            role="tab"
                            aria-selected={g.id === group}
                            className={`kb-group${g.id === group ? ' kb-group-active' : ''}`}
                            onClick={() => {
                                play('tab');
                                setGroup(g.id);
                            }}
                        >
                            {groupLabel(g)}
                        </button>
                    ))}
                </div>
                <div className="kb-list" data-testid="keybind-list">
                    {rows.length === 0 && <p className="kb-empty">{t('controlsEmpty')}</p>}
                    {rows.map((row) => {
                        const b = bindings[row.optionsKey] ?? { code: UNBOUND, mods: [] };
                        const label = rowLabel(row, locale);
                        const note = rowNote(row, locale);
                        const isCapturing = capturing === row.optionsKey;
                        return (
                            <div key={row.optionsKey} className={`kb-row${isCapturing ? ' kb-row-capturing' : ''}`} data-key={row.optionsKey}>
                                <Keyboard size={16} className="kb-row-icon" aria-hidden />
                                <div className="kb-row-text">
                                    <div className="kb-row-label">{label}</div>
                                    <div className="kb-row-sub">{label}</div>
                                    {note && <div className="kb-row-note">{note}</div>}
                                    {conflicts.has(row.optionsKey) && <div className="kb-row-conflict">{t('controlsConflict')}</div>}
                                </div>
                                <div className={CONTROLS_CLASS}>
                                    {MOD_BUTTONS.map(([mod, text]) => (
                                        <button
                                            key={mod}
                                            type="button"
                                            className={`kb-mod${b.mods.includes(mod) ? ' kb-mod-on' : ''}`}
                                            aria-pressed={b.mods.includes(mod)}
                                            disabled={isCapturing}
                                            onClick={() => toggleMod(row.optionsKey, mod)}
                                        >
                                            {text}
                                        </button>
                                    ))}
                                    <button
                                        type="button"
                                        className={`kb-bind${isCapturing ? ' kb-bind-capturing' : ''}${isUnbound(b) ? ' kb-bind-unbound' : ''}`}
                                        data-testid="kb-bind"
                                        onClick={() => {
                                            play('click');
                                            setCapturing((c) => (c === row.optionsKey ? null : row.optionsKey));
                                        }}
                                    >
                                        {isCapturing ? t('controlsPressKey') : bindingLabel(b, locale)}
                                    </button>
                                    <button
                                        type="button"
                                        className="kb-unbind"
                                        data-tooltip={t('controlsUnbind')}
                                        data-tooltip-side="left"
                                        aria-label={t('controlsUnbind')}
                                        disabled={isUnbound(b) && !isCapturing}
                                        onClick={() => unbind(row.optionsKey)}
                                    >
                                        <X size={14} />
                                    </button>
                                </div>
                            </div>
                        );
                    })}
                </div>
            </div>
        </div>
    );
}
