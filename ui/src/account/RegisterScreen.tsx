import { useState, type FormEvent, type ReactNode } from 'react';
import { Mail, UserPlus } from 'lucide-react';
import { accountCheckEmail, accountCheckNickname, accountRegister } from '../bridge';
import { AuthPanel, AvailabilityHint, ErrorBox, IconTextField, NicknameField, PasswordField, SoundButton, Spinner } from '../components';
import { useI18n, type TextKey } from '../i18n';
import { accountErrorKey } from './accountErrorText';
import { useAvailability, type Availability } from './useAvailability';
import {
    confirmationMismatch,
    passwordChecks,
    validateEmail,
    validateNickname,
    validatePassword,
} from './validation';

export interface RegisterScreenProps {
    onRegistered: (nickname: string, email: string) => void;
    onBack: () => void;
}

export const EMAIL_PLACEHOLDER = 'steve@example.com';

function availabilityHint(
    value: string,
    ruleError: TextKey | null,
    availability: Availability,
    free: string,
    taken: string,
    t: (k: TextKey) => string,
): ReactNode {
    if (value !== '' && ruleError) return <AvailabilityHint ok={false}>{t(ruleError)}</AvailabilityHint>;
    if (availability === 'available') return <AvailabilityHint ok>{free}</AvailabilityHint>;
    if (availability === 'taken') return <AvailabilityHint ok={false}>{taken}</AvailabilityHint>;
    return null;
}

export function RegisterScreen({ onRegistered, onBack }: RegisterScreenProps) {
    const { t } = useI18n();
    const [nickname, setNickname] = useState('');
    const [email, setEmail] = useState('');
    const [password, setPassword] = useState('');
    const [confirmation, setConfirmation] = useState('');
    const [busy, setBusy] = useState(false);
    const [error, setError] = useState('');

    const nickAvailability = useAvailability(nickname, validateNickname, accountCheckNickname);
    const emailAvailability = useAvailability(email, validateEmail, accountCheckEmail);

    const checks = passwordChecks(password);
    const passwordError = password ? validatePassword(password) : null;
    const mismatch = confirmationMismatch(password, confirmation);

    const submit = async (e: FormEvent) => {
        e.preventDefault();
        if (busy) return;
        const ruleError =
            validateNickname(nickname) ??
            validateEmail(email) ??
            validatePassword(password) ??
            (confirmationMismatch(password, confirmation) ? 'validationPasswordMismatch' : null);
        if (ruleError) {
            setError(t(ruleError));
            return;
        }
        if (nickAvailability === 'taken') {
            setError(t('registrationNicknameTaken'));
            return;
        }
        if (emailAvailability === 'taken') {
            setError(t('registrationEmailTaken'));
            return;
        }
        setBusy(true);
        setError('');
        try {
            await accountRegister(nickname, email, password, confirmation);
            onRegistered(nickname.trim(), email.trim().toLowerCase());
        } catch (err) {
            setError(t(accountErrorKey(err)));
        } finally {
            setBusy(false);
        }
    };

    return (
        <AuthPanel
            title={t('registerTitle')}
            subtitle={t('registerSubtitle')}
            className="auth-panel-scroll"
            centred
            showLogo={false}
            footer={
                <span>
                    {t('hasAccount')}{' '}
                    <button type="button" className="link" onClick={onBack}>
                        {t('signIn')}
                    </button>
                </span>
            }
        >
            <form className="auth-form" onSubmit={submit} noValidate>
                <NicknameField
                    value={nickname}
                    onChange={setNickname}
                    hint={availabilityHint(
                        nickname,
                        validateNickname(nickname),
                        nickAvailability,
                        t('nickFree'),
                        t('nickTaken'),
                        t,
                    )}
                />
                <IconTextField
                    id="email"
                    type="email"
                    label={t('email')}
                    icon={<Mail size={16} />}
                    value={email}
                    onChange={setEmail}
                    required
                    autoComplete="email"
                    placeholder={EMAIL_PLACEHOLDER}
                    hint={availabilityHint(
                        email,
                        validateEmail(email),
                        emailAvailability,
                        t('emailFree'),
                        t('emailUsed'),
                        t,
                    )}
                />
                <PasswordField
                    id="password"
                    label={t('password')}
                    value={password}
                    onChange={setPassword}
                    placeholder={t('passwordMin')}
                    autoComplete="new-password"
                    hint={
                        password ? (
                            <div className="hint-row">
                                <AvailabilityHint ok={checks.minLength}>{t('chars8')}</AvailabilityHint>
                                <AvailabilityHint ok={checks.hasLetter}>{t('letters')}</AvailabilityHint>
                                <AvailabilityHint ok={checks.hasDigit}>{t('digits')}</AvailabilityHint>
                            </div>
                        ) : null
                    }
                />
                <PasswordField
                    id="passwordConfirm"
                    label={t('repeatPassword')}
                    value={confirmation}
                    onChange={setConfirmation}
                    placeholder={t('passwordAgain')}
                    autoComplete="new-password"
                    hint={
                        mismatch ? <AvailabilityHint ok={false}>{t('validationPasswordMismatch')}</AvailabilityHint> : null
                    }
                />
                {error && <ErrorBox>{error}</ErrorBox>}
                <SoundButton
                    type="submit"
                    variant="brand"
                    className="btn-block btn-tall"
                    disabled={busy || passwordError !== null || mismatch}
                >
                    {busy ? (
                        <>
                            <Spinner /> {t('registering')}
                        </>
                    ) : (
                        <>
                            <UserPlus size={16} /> {t('createAccount')}
                        </>
                    )}
                </SoundButton>
            </form>
        </AuthPanel>
    );
}
