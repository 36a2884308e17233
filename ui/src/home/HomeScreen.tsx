// PLACEHOLDER: the real home screen (PLAY, deploy progress, server status, tabs) replaces this file.
// It keeps the interface the root relies on: the signed-in user and the logout handler, which the
// home screen calls after its own gravit_logout.
import { LogOut } from 'lucide-react';
import { gravitLogout, type SessionRecord } from '../bridge';
import { LogoImage, SoundButton } from '../components';
import { useI18n } from '../i18n';

export interface HomeScreenProps {
    user: SessionRecord;
    onLogout: () => void;
}

export function HomeScreen({ user, onLogout }: HomeScreenProps) {
    const { t } = useI18n();
    const logout = async () => {
        await gravitLogout().catch((e: unknown) => console.error('[home] logout failed:', e));
        onLogout();
    };
    return (
        <div className="home-placeholder" data-testid="home-placeholder">
            <LogoImage size={72} />
            <h1 className="auth-title">{user.username}</h1>
            <SoundButton variant="outline" onClick={logout}>
                <LogOut size={16} /> {t('logout')}
            </SoundButton>
        </div>
    );
}
