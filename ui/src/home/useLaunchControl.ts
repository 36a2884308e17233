// The home screen's launch and repair flows and the state the running game's events drive.
import { useCallback, useEffect, useRef, useState } from 'react';
import {
    gravitDeploy,
    gravitIsGameRunning,
    gravitRepair,
    listen,
    type DeployProgress,
    type GameConnectError,
    type GameCrashed,
} from '../bridge';
import { launchErrorText, parseDiskSpaceError, repairErrorText, type DiskShortage } from '../launch';

export interface LaunchControl {
    launching: boolean;
    inGame: boolean;
    repairing: boolean;
    progress: DeployProgress | null;
    errorText: string;
    crash: GameCrashed | null;
    disk: DiskShortage | null;
    startLaunch: (skipDiskCheck: boolean) => void;
    startRepair: () => void;
    clearCrash: () => void;
    clearDisk: () => void;
}

/** A mutable mirror of a state value, so that guards see changes made earlier in the same tick. */
function useMirror<T>(initial: T): [T, (v: T) => void, { current: T }] {
    const [value, setValue] = useState(initial);
    const ref = useRef(initial);
    const set = useCallback((v: T) => {
        ref.current = v;
        setValue(v);
    }, []);
    return [value, set, ref];
}

export function useLaunchControl(profile: string | null, ramGb: number): LaunchControl {
    const [launching, setLaunching, launchingRef] = useMirror(false);
    const [inGame, setInGame, inGameRef] = useMirror(false);
    const [repairing, setRepairing, repairingRef] = useMirror(false);
    const [progress, setProgress] = useState<DeployProgress | null>(null);
    const [errorText, setErrorText] = useState('');
    const [crash, setCrash] = useState<GameCrashed | null>(null);
    const [disk, setDisk] = useState<DiskShortage | null>(null);

    const alive = useRef(true);
    const args = useRef({ profile, ramGb });
    args.current = { profile, ramGb };

    useEffect(() => {
        alive.current = true;
        const unlisten = [
            listen<DeployProgress>('deploy-progress', (p) => alive.current && setProgress(p)),
            listen<GameConnectError>('game-connect-error', (p) => {
                if (!alive.current) return;
                setErrorText(p?.hint ? p.hint : (p?.log_tail ?? ''));
            }),
            listen('game-running', () => alive.current && setInGame(true)),
            listen('game-stopped', () => alive.current && setInGame(false)),
            listen<GameCrashed>('game-crashed', (p) => {
                if (!alive.current) return;
                setCrash(p);
                setInGame(false);
            }),
        ];
        gravitIsGameRunning().then(
            (running) => alive.current && setInGame(running === true),
            () => alive.current && setInGame(false),
        );
        return () => {
            alive.current = false;
            unlisten.forEach((u) => u());
        };
    }, [setInGame]);

    const startLaunch = useCallback(
        (skipDiskCheck: boolean) => {
            if (launchingRef.current || repairingRef.current || inGameRef.current) return;
            setLaunching(true);
            setProgress(null);
            setCrash(null);
            setErrorText('');
            if (!skipDiskCheck) setDisk(null);
            const { profile: uuid, ramGb: ram } = args.current;
            gravitDeploy(uuid, ram * 1024, skipDiskCheck)
                .then(
                    () => {
                        if (!alive.current) return;
                        setErrorText('');
                        setInGame(true);
                    },
                    (e: unknown) => {
                        if (!alive.current) return;
                        const text = launchErrorText(e);
                        console.error('[play] deploy failed:', text);
                        const shortage = parseDiskSpaceError(text);
                        if (shortage && !skipDiskCheck) setDisk(shortage);
                        else setErrorText(text);
                        // An "already running" refusal ends in the in-game state.
                        gravitIsGameRunning().then(
                            (running) => alive.current && setInGame(running === true),
                            () => undefined,
                        );
                    },
                )
                .finally(() => {
                    if (!alive.current) return;
                    setLaunching(false);
                    setProgress(null);
                });
        },
        [launchingRef, repairingRef, inGameRef, setLaunching, setInGame],
    );

    const startRepair = useCallback(() => {
        // Repairing rewrites the files a starting or running game uses, so it waits for both to end.
        if (repairingRef.current || launchingRef.current || inGameRef.current) return;
        setRepairing(true);
        setErrorText('');
        gravitRepair(args.current.profile)
            .catch((e: unknown) => {
                if (alive.current) setErrorText(repairErrorText(e));
            })
            .finally(() => {
                if (alive.current) setRepairing(false);
            });
    }, [launchingRef, repairingRef, inGameRef, setRepairing]);

    const clearCrash = useCallback(() => setCrash(null), []);
    const clearDisk = useCallback(() => setDisk(null), []);

    return { launching, inGame, repairing, progress, errorText, crash, disk, startLaunch, startRepair, clearCrash, clearDisk };
}
