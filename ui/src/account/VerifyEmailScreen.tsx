import { useEffect, useRef, useState } from 'react';
import { CheckCircle2, RefreshCw } from 'lucide-react';
import { accountResendVerification, accountVerificationStatus } from '../bridge';
import { AuthPanel, ErrorBox, InfoBox, SoundButton, Spinner } from '../components';
import { useI18n, type TextKey } from '../i18n';
import { accountErrorKey, emailStatusKey } from './accountErrorText';

export interface VerifyEmailScreenProps {
    nickname: string;
    email: string;
    onVerified: () => void;
    onBack: () => void;
}

export const VERIFIED_DELAY_MS = 800;

export function VerifyEmailScreen({ nickname, email, onVerified, onBack }: VerifyEmailScreenProps) {
    const { t } = useI18n();
    const [checking, setChecking] = useState(false);
    const [resending, setResending] = useState(false);
    // Keys, not texts, so a language change re-renders the messages.
    const [info, setInfo] = useState<TextKey | null>(null);
    const [error, setError] = useState<TextKey | null>(null);
    const alive = useRef(true);
    useEffect(() => {
        alive.current = true;
        return () => {
            alive.current = false;
        };
    }, []);

    const check = async () => {
        if (checking) return;
        setChecking(true);
        setError(null);
        setInfo(null);
        try {
            const status = await accountVerificationStatus(nickname, email);
            if (!alive.current) return;
            if (status.verified) {
                setInfo('verified');
                setTimeout(() => alive.current && onVerified(), VERIFIED_DELAY_MS);
            } else {
                setInfo(emailStatusKey(status.email_status));
            }
        } catch (err) {
            if (alive.current) setError(accountErrorKey(err));
        } finally {
            if (alive.current) setChecking(false);
        }
    };

    const resend = async () => {
        if (resending) return;
        setResending(true);
        setError(null);
        setInfo(null);
        try {
            await accountResendVerification(email);
            if (alive.current) setInfo('resent');
        } catch (err) {
            if (alive.current) setError(accountErrorKey(err));
        } finally {
            if (alive.current) setResending(false);
        }
    };

    return (
        <AuthPanel
            title={t('verifyTitle')}
            subtitle={t('verifyBody', { email })}
            footer={
                <button type="button" className="link" onClick={onBack}>
                    {t('backToLogin')}
                </button>
            }
        >
            <div className="auth-form">
                <div className="account-line">
                    {t('account')}: <strong>{nickname}</strong>
                </div>
                <p className="muted small">{t('emailSpamHint')}</p>
                {info && <InfoBox>{t(info)}</InfoBox>}
                {error && <ErrorBox>{t(error)}</ErrorBox>}
                <SoundButton variant="brand" className="btn-block btn-tall" disabled={checking} onClick={check}>
                    {checking ? (
                        <>
                            <Spinner /> {t('checking')}
                        </>
                    ) : (
                        <>
                            <CheckCircle2 size={16} /> {t('iVerified')}
                        </>
                    )}
                </SoundButton>
                <SoundButton variant="outline" className="btn-block" disabled={resending} onClick={resend}>
                    {resending ? (
                        <>
                            <Spinner /> {t('sending')}
                        </>
                    ) : (
                        <>
                            <RefreshCw size={16} /> {t('resendEmail')}
                        </>
                    )}
                </SoundButton>
            </div>
        </AuthPanel>
    );
}
