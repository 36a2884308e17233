import { Check } from 'lucide-react';
import { LOCALES, useI18n, type Locale, type TextKey } from '../i18n';
import { useUiSounds } from '../sound';
import { Flag } from './Flag';

const NAME_KEYS: Record<Locale, TextKey> = { ru: 'langRu', en: 'langEn', uk: 'langUk' };

export interface LanguagePickerProps {
    variant?: 'list' | 'compact';
    tone?: 'default' | 'deploy';
}

export function LanguagePicker({ variant = 'list', tone = 'default' }: LanguagePickerProps) {
    const { locale, setLocale, t } = useI18n();
    const { play } = useUiSounds();
    const choose = (l: Locale) => {
        if (l === locale) return;
        setLocale(l);
        play('tab');
    };
    return (
        <div className={`lang-picker lang-${variant} lang-tone-${tone}`} role="group">
            {LOCALES.map((l) => (
                <button
                    key={l}
                    type="button"
                    className={`lang-option${l === locale ? ' lang-active' : ''}`}
                    aria-pressed={l === locale}
                    data-locale={l}
                    onClick={() => choose(l)}
                >
                    <Flag locale={l} />
                    <span>{t(NAME_KEYS[l])}</span>
                    {variant === 'list' && l === locale && <Check size={14} className="lang-check" aria-hidden />}
                </button>
            ))}
        </div>
    );
}
