import { useState, type FormEvent } from 'react';
import { LogIn } from 'lucide-react';
import { errorText, gravitLogin, type UserSession } from '../bridge';
import { AuthPanel, ErrorBox, NicknameField, PasswordField, SoundButton, Spinner } from '../components';
import { useI18n } from '../i18n';
import { useUiSounds } from '../sound';
import { readString, removeKey, STORAGE_KEYS, writeString } from '../storage';
import { classifyLoginError, LAUNCHER_HASH_MARKER } from './classifyLoginError';
import { launcherMismatchMessage } from './launcherMismatch';

export interface LoginScreenProps {
    /** A nickname to start with in place of the remembered one (an account just confirmed). */
    nickname?: string | null;
    onSignedIn: (session: UserSession) => void;
    onRegister: () => void;
    onForgot: () => void;
}

export function LoginScreen({ nickname: startNickname, onSignedIn, onRegister, onForgot }: LoginScreenProps) {
    const { t } = useI18n();
    const { play } = useUiSounds();
    const [nickname, setNickname] = useState(() => startNickname || readString(STORAGE_KEYS.rememberNickname) || '');
    const [password, setPassword] = useState('');
    const [remember, setRemember] = useState(true);
    const [busy, setBusy] = useState(false);
    const [error, setError] = useState('');

    const submit = async (e: FormEvent) => {
        e.preventDefault();
        if (busy) return;
        const login = nickname.trim();
        // Empty fields are the page's own message, in the page's language, in place of any earlier one.
        const missing = login === '' ? 'validationNicknameRequired' : password === '' ? 'validationPasswordRequired' : null;
        if (missing) {
            setError(t(missing));
            return;
        }
        setBusy(true);
        setError('');
        try {
            const session = await gravitLogin(login, password, 'std');
            if (remember) writeString(STORAGE_KEYS.rememberNickname, login);
            else removeKey(STORAGE_KEYS.rememberNickname);
            onSignedIn(session);
            play('success');
        } catch (err) {
            const text = errorText(err);
            console.error('[auth] login failed:', text);
            const kind = classifyLoginError(text);
            const message = kind === LAUNCHER_HASH_MARKER ? await launcherMismatchMessage(t) : t(kind);
            setError(message);
            play('error');
        } finally {
            setBusy(false);
        }
    };

    return (
        <AuthPanel
            title={t('login')}
            subtitle={t('loginSubtitle')}
            footer={
                <span>
                    {t('noAccount')}{' '}
                    <button type="button" className="link" onClick={onRegister}>
                        {t('register')}
                    </button>
                </span>
            }
        >
            <form className="auth-form" onSubmit={submit} noValidate>
                <NicknameField value={nickname} onChange={setNickname} />
                <PasswordField
                    id="password"
                    label={t('password')}
                    value={password}
                    onChange={setPassword}
                    autoComplete="current-password"
                />
                <div className="row-between">
                    <label className="checkbox">
                        <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
                        <span>{t('rememberMe')}</span>
                    </label>
                    <button type="button" className="link link-muted" onClick={onForgot}>
                        {t('forgotPassword')}
                    </button>
                </div>
                {error && <ErrorBox>{error}</ErrorBox>}
                <SoundButton type="submit" variant="brand" className="btn-block btn-tall" disabled={busy}>
                    {busy ? (
                        <>
                            <Spinner /> {t('loggingIn')}
                        </>
                    ) : (
                        <>
                            <LogIn size={16} /> {t('login')}
                        </>
                    )}
                </SoundButton>
            </form>
        </AuthPanel>
    );
}
