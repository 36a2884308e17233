import { useState, type ReactNode } from 'react';
import { Eye, EyeOff, Lock } from 'lucide-react';
import { useI18n } from '../i18n';

export interface PasswordFieldProps {
    id: string;
    label: string;
    value: string;
    onChange: (value: string) => void;
    placeholder?: string;
    autoComplete?: string;
    hint?: ReactNode;
}

export function PasswordField({ id, label, value, onChange, placeholder = '••••••••', autoComplete, hint }: PasswordFieldProps) {
    const { t } = useI18n();
    const [shown, setShown] = useState(false);
    return (
        <div className="field">
            <label htmlFor={id} className="field-label">
                {label}
            </label>
            <div className="input-wrap">
                <Lock className="input-icon" size={16} aria-hidden />
                <input
                    id={id}
                    name={id}
                    className="input input-with-toggle"
                    type={shown ? 'text' : 'password'}
                    required
                    value={value}
                    placeholder={placeholder}
                    autoComplete={autoComplete}
                    onChange={(e) => onChange(e.target.value)}
                />
                <button
                    type="button"
                    className="input-toggle"
                    tabIndex={-1}
                    aria-label={shown ? t('hidePassword') : t('showPassword')}
                    onClick={() => setShown((s) => !s)}
                >
                    {shown ? <EyeOff size={16} /> : <Eye size={16} />}
                </button>
            </div>
            {hint}
        </div>
    );
}
