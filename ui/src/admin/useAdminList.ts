// One tab's list: load with a loading flag and an error line; a failed load keeps the old list.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useI18n } from '../i18n';
import { adminFailureText } from './rules';

export interface AdminList<T> {
    data: T | null;
    loading: boolean;
    error: string;
    reload: () => void;
    /** Runs an action; success reloads, failure shows its text in the error line. */
    act: (run: () => Promise<unknown>, onDone?: () => void) => Promise<boolean>;
    setError: (text: string) => void;
}

export function useAdminList<T>(load: () => Promise<T>, deps: readonly unknown[]): AdminList<T> {
    const { t } = useI18n();
    const [data, setData] = useState<T | null>(null);
    const [loading, setLoading] = useState(false);
    const [error, setError] = useState('');
    const alive = useRef(true);
    // Only the latest load may fill the table: answers to superseded loads (fast typing) are dropped.
    const serial = useRef(0);
    const loadRef = useRef(load);
    loadRef.current = load;
    const tRef = useRef(t);
    tRef.current = t;

    const reload = useCallback(() => {
        const mine = ++serial.current;
        setLoading(true);
        setError('');
        loadRef.current()
            .then(
                (d) => alive.current && mine === serial.current && setData(d),
                (e: unknown) => alive.current && mine === serial.current && setError(adminFailureText(e) || tRef.current('adminLoadError')),
            )
            .finally(() => alive.current && mine === serial.current && setLoading(false));
    }, []);

    useEffect(() => {
        alive.current = true;
        return () => {
            alive.current = false;
        };
    }, []);

    useEffect(reload, deps);

    const act = useCallback(
        async (run: () => Promise<unknown>, onDone?: () => void) => {
            try {
                await run();
            } catch (e) {
                if (alive.current) setError(adminFailureText(e) || tRef.current('adminActionError'));
                return false;
            }
            if (!alive.current) return true;
            onDone?.();
            reload();
            return true;
        },
        [reload],
    );

    return { data, loading, error, reload, act, setError };
}
