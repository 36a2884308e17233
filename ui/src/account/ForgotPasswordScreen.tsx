import { useState, type FormEvent } from 'react';
import { ArrowLeft, Mail } from 'lucide-react';
import { accountForgotPassword } from '../bridge';
import { AuthPanel, ErrorBox, IconTextField, SoundButton, Spinner } from '../components';
import { useI18n, type TextKey } from '../i18n';
import { accountErrorKey } from './accountErrorText';
import { EMAIL_PLACEHOLDER } from './RegisterScreen';

export function ForgotPasswordScreen({ onBack }: { onBack: () => void }) {
    const { t } = useI18n();
    const [email, setEmail] = useState('');
    const [busy, setBusy] = useState(false);
    const [error, setError] = useState<TextKey | null>(null);
    const [sent, setSent] = useState(false);

    const submit = async (e: FormEvent) => {
        e.preventDefault();
        if (busy) return;
        // The page asks for an empty field itself; the site judges the rest.
        if (email.trim() === '') {
            setError('validationEmailRequired');
            return;
        }
        setBusy(true);
        setError(null);
        try {
            await accountForgotPassword(email.trim().toLowerCase());
            setSent(true);
        } catch (err) {
            setError(accountErrorKey(err));
        } finally {
            setBusy(false);
        }
    };

    return (
        <AuthPanel
            title={t('forgotPasswordTitle')}
            subtitle={sent ? t('resetEmailSent') : t('forgotPasswordSubtitle')}
            footer={
                <button type="button" className="link link-with-icon" onClick={onBack}>
                    <ArrowLeft size={14} /> {t('backToLogin')}
                </button>
            }
        >
            {!sent && (
                <form className="auth-form" onSubmit={submit} noValidate>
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
                    />
                    {error && <ErrorBox>{t(error)}</ErrorBox>}
                    <SoundButton type="submit" variant="brand" className="btn-block btn-tall" disabled={busy}>
                        {busy ? (
                            <>
                                <Spinner /> {t('sending')}
                            </>
                        ) : (
                            t('sendResetLink')
                        )}
                    </SoundButton>
                </form>
            )}
        </AuthPanel>
    );
}
