// The avatar section's upload and removal; the state outlives the dialog being closed.
import { useCallback, useRef, useState } from 'react';
import { profileGetAvatarData, profileRemoveAvatar, profileSetAvatar } from '../bridge';
import type { TextKey } from '../i18n';
import { useUiSounds } from '../sound';

export const AVATAR_MAX_BYTES = 2 * 1024 * 1024;
export const AVATAR_TYPES = 'image/png,image/jpeg,image/webp';

/** The Base64 part of a data URL: the text after its first ",", or the whole text without one. */
export function dataUrlBase64(dataUrl: string): string {
    const comma = dataUrl.indexOf(',');
    return comma >= 0 ? dataUrl.slice(comma + 1) : dataUrl;
}

function readAsDataUrl(file: Blob): Promise<string> {
    return new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('unreadable')));
        reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
        reader.readAsDataURL(file);
    });
}

class TooLarge extends Error {}

export interface AvatarEditor {
    avatar: string | null;
    busy: boolean;
    error: TextKey | null;
    reload: () => void;
    clearError: () => void;
    upload: (file: File) => void;
    remove: () => void;
}

export function useAvatarEditor(userUuid: string | null, onAvatarChange: () => void): AvatarEditor {
    const { play } = useUiSounds();
    const [avatar, setAvatar] = useState<string | null>(null);
    const [busy, setBusyState] = useState(false);
    const busyRef = useRef(false);
    const [error, setError] = useState<TextKey | null>(null);
    const setBusy = (v: boolean) => {
        busyRef.current = v;
        setBusyState(v);
    };

    const reload = useCallback(() => {
        if (!userUuid) {
            setAvatar(null);
            return;
        }
        profileGetAvatarData(userUuid).then(
            (url) => setAvatar(typeof url === 'string' && url ? url : null),
            () => setAvatar(null),
        );
    }, [userUuid]);

    const upload = (file: File) => {
        if (!userUuid || busyRef.current) return;
        setError(null);
        setBusy(true);
        (async () => {
            if (file.size > AVATAR_MAX_BYTES) throw new TooLarge();
            const base64 = dataUrlBase64(await readAsDataUrl(file));
            await profileSetAvatar(userUuid, base64);
            const url = await profileGetAvatarData(userUuid);
            setAvatar(typeof url === 'string' && url ? url : null);
            onAvatarChange();
            play('success');
        })()
            .catch((e: unknown) => {
                setError(e instanceof TooLarge ? 'settingsAvatarTooLarge' : 'settingsAvatarError');
                play('error');
            })
            .finally(() => setBusy(false));
    };

    const remove = () => {
        if (!userUuid || busyRef.current) return;
        setError(null);
        setBusy(true);
        profileRemoveAvatar(userUuid)
            .then(
                () => {
                    setAvatar(null);
                    onAvatarChange();
                    play('tab');
                },
                () => {
                    setError('settingsAvatarError');
                    play('error');
                },
            )
            .finally(() => setBusy(false));
    };

    return { avatar, busy, error, reload, clearError: () => setError(null), upload, remove };
}
