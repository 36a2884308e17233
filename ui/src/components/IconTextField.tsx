import type { InputHTMLAttributes, ReactNode } from 'react';

export interface IconTextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange'> {
    id: string;
    label: string;
    icon: ReactNode;
    value: string;
    onChange: (value: string) => void;
    hint?: ReactNode;
}

export function IconTextField({ id, label, icon, value, onChange, hint, type = 'text', ...rest }: IconTextFieldProps) {
    return (
        <div className="field">
            <label htmlFor={id} className="field-label">
                {label}
            </label>
            <div className="input-wrap">
                <span className="input-icon" aria-hidden>
                    {icon}
                </span>
                <input
                    id={id}
                    name={id}
                    type={type}
                    className="input"
                    value={value}
                    onChange={(e) => onChange(e.target.value)}
                    {...rest}
                />
            </div>
            {hint}
        </div>
    );
}
