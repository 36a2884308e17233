// Keeps the Discord presence in step with what the player is doing; failures are ignored.
import { useEffect } from 'react';
import { discordSetPresence } from '../bridge';

const send = (...args: Parameters<typeof discordSetPresence>) => {
    discordSetPresence(...args).catch(() => undefined);
};

export function usePresence(launching: boolean, inGame: boolean, name: string) {
    useEffect(() => {
        send('in_launcher', name);
    }, [name]);

    // Declared second, so the kind that matches the state is the last one sent.
    useEffect(() => {
        if (launching) send('launching', null);
        else if (inGame) send('in_game', name);
        else send('in_launcher', name);
    }, [launching, inGame, name]);
}
