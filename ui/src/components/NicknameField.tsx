import type { ReactNode } from 'react';
import { User } from 'lucide-react';
import { useI18n } from '../i18n';
import { IconTextField } from './IconTextField';

export interface NicknameFieldProps {
    value: string;
    onChange: (value: string) => void;
    hint?: ReactNode;
}

// The player's nickname as the sign-in and registration forms ask for it.
export function NicknameField({ value, onChange, hint }: NicknameFieldProps) {
    const { t } = useI18n();
    return (
        <IconTextField
            id="nickname"
            label={t('nickname')}
            icon={<User size={16} />}
            value={value}
            onChange={onChange}
            required
            autoComplete="username"
            autoCorrect="off"
            autoCapitalize="off"
            spellCheck={false}
            placeholder="Steve"
            hint={hint}
        />
    );
}
