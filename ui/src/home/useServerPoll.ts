// Server status and the profile choice, refreshed at once and then every 30 s.
import { useEffect, useRef, useState } from 'react';
import { gravitGetProfiles, gravitGetServerStatus, type ServerStatus } from '../bridge';
import { chooseProfile } from './format';

export const POLL_MS = 30_000;

export function useServerPoll(): { status: ServerStatus | null; profile: string | null } {
    const [status, setStatus] = useState<ServerStatus | null>(null);
    const [profile, setProfile] = useState<string | null>(null);
    const profileRef = useRef<string | null>(null);

    useEffect(() => {
        let alive = true;
        // Both calls wait on the link's lock behind a running deploy; a tick that finds the previous
        // refresh still waiting is skipped instead of queueing more calls behind it.
        let inFlight = false;
        const refresh = () => {
            if (inFlight) return;
            inFlight = true;
            const status = gravitGetServerStatus().then(
                (s) => alive && setStatus(s),
                () => alive && setStatus(null),
            );
            const profiles = gravitGetProfiles().then(
                (list) => {
                    if (!alive || !Array.isArray(list)) return;
                    profileRef.current = chooseProfile(profileRef.current, list);
                    setProfile(profileRef.current);
                },
                () => undefined,
            );
            void Promise.all([status, profiles]).finally(() => {
                inFlight = false;
            });
        };
        refresh();
        const timer = window.setInterval(refresh, POLL_MS);
        return () => {
            alive = false;
            window.clearInterval(timer);
        };
    }, []);

    return { status, profile };
}
