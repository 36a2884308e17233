import { describe, expect, it } from 'vitest';
import { classifyLaunchError, launchErrorText, parseDiskSpaceError } from '../src/launch';

describe('classifyLaunchError', () => {
    it.each([
        ['Launch: DISK_SPACE_INSUFFICIENT|free=1|needed=2', 'diskSpaceTitle', ['retry']],
        ['DISK_SPACE_INSUFFICIENT', 'diskSpaceTitle', ['retry']],
        // the marker is case-sensitive: lower case falls through (here to the generic row)
        ['disk_space_insufficient|free=1', 'launchErrGenericTitle', ['retry', 'repair', 'settings']],
        ['connection throttled', 'launchErrThrottleTitle', ['retry']],
        ['Please wait before reconnecting', 'launchErrThrottleTitle', ['retry']],
        ['http 405 method not allowed', 'launchErrJoinHttpTitle', ['retry', 'repair']],
        ['session not found', 'launchErrSessionTitle', ['retry']],
        ['Auth: Сессия на LaunchServer не восстановлена: expired. Выйдите и войдите снова.', 'launchErrSessionTitle', ['retry']],
        ['failed to log in', 'launchErrJoinLoginTitle', ['retry', 'repair']],
        ['Launch: Java 21 не найдена. Дождитесь загрузки JRE или установите JDK 21.', 'launchErrJavaTitle', ['retry', 'repair']],
        ['IO: cannot open runtime/jre/bin/java', 'launchErrJavaTitle', ['retry', 'repair']],
        ['Request timeout', 'launchErrNetworkTitle', ['retry']],
        ['Not connected to LaunchServer', 'launchErrNetworkTitle', ['retry']],
        ['WebSocket: Launcher handshake failed after 3 attempts: connection refused', 'launchErrNetworkTitle', ['retry']],
        ['HTTP: error trying to connect: dns error: Name or service not known', 'launchErrNetworkTitle', ['retry']],
        ['Launcher update required', 'launchErrLauncherTitle', ['retry']],
        ['Не удалось автоматически обновить лаунчер: disk full', 'launchErrLauncherTitle', ['retry']],
        ['Launch: Библиотеки клиента не загружены. Нажмите «Починить».', 'launchErrFilesTitle', ['repair', 'retry']],
        ['bad classpath entry', 'launchErrFilesTitle', ['repair', 'retry']],
        ['Hash mismatch: mods/tacz.jar', 'launchErrFilesTitle', ['repair', 'retry']],
        ['Игра уже запущена. Закройте клиент Project Quorvane, прежде чем запускать снова.', 'alreadyRunning', ['retry']],
        ['Не авторизован', 'launchErrAuthTitle', ['retry']],
        ['Auth: banned', 'launchErrAuthTitle', ['retry']],
        ['authlib injector failed', 'launchErrAuthlibTitle', ['repair', 'retry']],
        ['На сервере нет игрового профиля. Администратор должен настроить LaunchServer.', 'launchErrProfileTitle', ['retry']],
        ['Profile has no update directory (dir/dirName)', 'launchErrProfileTitle', ['retry']],
        ['something odd', 'launchErrGenericTitle', ['retry', 'repair', 'settings']],
    ])('%s', (text, title, actions) => {
        const outcome = classifyLaunchError(text);
        expect(outcome.title).toBe(title);
        expect(outcome.actions).toEqual(actions);
    });

    it('keeps the documented row order apart from the transport row', () => {
        const cases: ReadonlyArray<readonly [string, string]> = [
            ['connection throttled: Launcher update required', 'launchErrLauncherTitle'],
            ['Launcher update required (hash mismatch?). Server URL: x', 'launchErrLauncherTitle'],
            ['http 405 method not allowed; session not found', 'launchErrJoinHttpTitle'],
            ['session not found; failed to log in', 'launchErrSessionTitle'],
            ['java not found among the assets', 'launchErrJavaTitle'],
            ['hash mismatch while the game is already running', 'launchErrFilesTitle'],
            ['Auth: Сессия на LaunchServer не восстановлена: Request timeout. Выйдите и войдите снова.', 'launchErrNetworkTitle'],
        ];
        for (const [text, title] of cases) {
            expect(classifyLaunchError(text).title, text).toBe(title);
        }
    });

    it('never reads an unreachable server as a launcher or file problem', () => {
        // These hold phrases of the launcher and file rows too; the transport failure decides.
        for (const text of [
            'WebSocket: Launcher handshake failed after 3 attempts: connect timeout (launcher update required?)',
            'HTTP: error trying to connect while fetching assets/indexes/5.json',
            'Request timeout during hash mismatch recheck',
        ]) {
            expect(classifyLaunchError(text).title, text).toBe('launchErrNetworkTitle');
        }
    });

    it('reads a failure of the player\'s disk by itself, not by the next address failing after it', () => {
        const cases: ReadonlyArray<readonly [string, string]> = [
            [
                'IO: write failed: No space left on device (os error 28): java/.jre-staging-7-0/unpacked/lib/modules; ' +
                    "then HTTP: error sending request for url (https://127.0.0.1:1/x): Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server",
                'launchErrJavaTitle',
            ],
            [
                'IO: Permission denied (os error 13): runtime; then HTTP: HTTP 404 Not Found for https://127.0.0.1:1/launchserver/Launcher-clean.jar',
                'launchErrGenericTitle',
            ],
            ['HTTP: error trying to connect; then nothing else', 'launchErrNetworkTitle'],
        ];
        for (const [text, title] of cases) {
            expect(classifyLaunchError(text).title, text).toBe(title);
        }
    });
});

describe('launchErrorText', () => {
    class Boom extends Error {}
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    it.each([
        ['  Launch: x ', '  Launch: x '],
        ['   ', 'Ошибка запуска'],
        [new Boom('broken pipe'), 'broken pipe'],
        [{ error: 'denied' }, 'denied'],
        [{ message: ' ', msg: 'short' }, 'short'],
        [{ code: 7 }, '{"code":7}'],
        [{}, 'Ошибка запуска'],
        [cyclic, 'Ошибка запуска'],
        [42, 'Ошибка запуска'],
        [null, 'Ошибка запуска'],
    ])('%#', (value, text) => {
        expect(launchErrorText(value)).toBe(text);
    });
});

describe('parseDiskSpaceError', () => {
    it.each([
        ['Launch: DISK_SPACE_INSUFFICIENT|free=1073741824|needed=5368709120', { free: 1073741824, needed: 5368709120 }],
        ['DISK_SPACE_INSUFFICIENT|needed=10', { free: 0, needed: 10 }],
        ['DISK_SPACE_INSUFFICIENT', null],
        ['DISK_SPACE_INSUFFICIENT|free=x|needed=', null],
        ['disk_space_insufficient|free=1|needed=2', null],
        ['IO: no space left', null],
    ])('%s', (text, result) => {
        expect(parseDiskSpaceError(text)).toEqual(result);
    });
});
