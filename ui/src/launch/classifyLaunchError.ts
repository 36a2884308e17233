// Ordered classification of launch and repair failure texts; the first matching row wins.
import type { TextKey } from '../i18n';
import { DISK_SPACE_MARKER } from './launchErrorText';

export type LaunchErrorAction = 'retry' | 'repair' | 'settings';

export interface LaunchErrorOutcome {
    title: TextKey;
    description: TextKey;
    actions: LaunchErrorAction[];
}

interface Row extends LaunchErrorOutcome {
    phrases: string[];
}

/** The launch table's transport phrases (lower case); the sign-in rules read them as well. */
export const NETWORK_PHRASES = [
    'not connected to launchserver',
    'not connected',
    'connect timeout',
    'connection refused',
    'websocket is not connected',
    'failed to connect',
    'не удалось подключиться',
    'handshake failed',
    'launcher handshake',
    'request timeout',
    'os error 10061',
    'os error 10060',
    'error trying to connect',
    'dns error',
    'name or service not known',
    'network is unreachable',
];

// The rows in their documented order, with one change: the transport row comes before the
// launcher row, so an unreachable server never reads as "update the launcher"; and a file-hash
// failure is a client-files problem, so "hash mismatch" belongs to the files row.
const ROWS: Row[] = [
    {
        phrases: NETWORK_PHRASES,
        title: 'launchErrNetworkTitle',
        description: 'launchErrNetworkDesc',
        actions: ['retry'],
    },
    {
        phrases: ['launcher update required', 'needupdate', 'обновить лаунчер'],
        title: 'launchErrLauncherTitle',
        description: 'launchErrLauncherDesc',
        actions: ['retry'],
    },
    {
        phrases: ['connection throttled', 'please wait before reconnecting'],
        title: 'launchErrThrottleTitle',
        description: 'launchErrThrottleDesc',
        actions: ['retry'],
    },
    {
        phrases: ['405 method not allowed', 'http 405', 'failure: 405'],
        title: 'launchErrJoinHttpTitle',
        description: 'launchErrJoinHttpDesc',
        actions: ['retry', 'repair'],
    },
    {
        phrases: ['session not found', 'не восстановлена', 'войдите снова'],
        title: 'launchErrSessionTitle',
        description: 'launchErrSessionDesc',
        actions: ['retry'],
    },
    {
        phrases: ['failed to log in'],
        title: 'launchErrJoinLoginTitle',
        description: 'launchErrJoinLoginDesc',
        actions: ['retry', 'repair'],
    },
    {
        phrases: ['java 21', 'java не найдена', 'java not found', 'jdk 21', 'jre'],
        title: 'launchErrJavaTitle',
        description: 'launchErrJavaDesc',
        actions: ['retry', 'repair'],
    },
    {
        phrases: [
            'minecraft.jar',
            'bootstraplauncher',
            'библиотеки клиента',
            'client libraries',
            'classPath',
            'assets',
            'ресурсы игры',
            'hash mismatch',
        ],
        title: 'launchErrFilesTitle',
        description: 'launchErrFilesDesc',
        actions: ['repair', 'retry'],
    },
    {
        phrases: ['игра уже запущена', 'already running', 'game is already running'],
        title: 'alreadyRunning',
        description: 'launchErrGenericDesc',
        actions: ['retry'],
    },
    {
        phrases: ['не авторизован', 'not authorized', 'auth:', 'wrongpassword', 'banned', 'сессия истекла'],
        title: 'launchErrAuthTitle',
        description: 'launchErrAuthDesc',
        actions: ['retry'],
    },
    {
        phrases: ['authlib', 'launcher api', 'joinserver', 'launcher.getconfig', 'launcher classes'],
        title: 'launchErrAuthlibTitle',
        description: 'launchErrAuthlibDesc',
        actions: ['repair', 'retry'],
    },
    {
        phrases: [
            'нет игрового профиля',
            'no profiles',
            'profile not found',
            'профиль не найден',
            'не выбран профиль',
            'directory',
            'штаб ещё готовит',
        ],
        title: 'launchErrProfileTitle',
        description: 'launchErrProfileDesc',
        actions: ['retry'],
    },
];

const DISK: LaunchErrorOutcome = { title: 'diskSpaceTitle', description: 'diskSpaceSubtitle', actions: ['retry'] };

export const GENERIC_OUTCOME: LaunchErrorOutcome = {
    title: 'launchErrGenericTitle',
    description: 'launchErrGenericDesc',
    actions: ['retry', 'repair', 'settings'],
};

const LOWERED = ROWS.map((r) => ({ ...r, phrases: r.phrases.map((p) => p.toLowerCase()) }));

// A failure of the player's own disk or folders comes first, with the failure of the next address
// told after it ("<own>; then <next>"): the player's own failure decides what the page says.
const LATER_FAILURE = '; then ';

export function classifyLaunchError(text: string): LaunchErrorOutcome {
    const later = text.indexOf(LATER_FAILURE);
    const own = later < 0 ? text : text.slice(0, later);
    if (own.includes(DISK_SPACE_MARKER)) return DISK;
    const lower = own.toLowerCase();
    const row = LOWERED.find((r) => r.phrases.some((p) => lower.includes(p)));
    if (!row) return GENERIC_OUTCOME;
    return { title: row.title, description: row.description, actions: row.actions };
}
