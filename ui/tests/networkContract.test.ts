// The text the native link really produces when the LaunchServer cannot be reached, obtained
// from the headless runner, must read as a network failure to both the sign-in and the launch
// classifiers; never as a launcher mismatch.
// @vitest-environment node
import { execFile, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { classifyLoginError } from '../src/auth/classifyLoginError';
import { classifyLaunchError } from '../src/launch/classifyLaunchError';

// Tests run from ui/.
const root = resolve(process.cwd(), '..');
const runner = join(root, 'build', 'quorvane-invoke');

const servers: Server[] = [];
const folders: string[] = [];

function listen(server: Server): Promise<number> {
    servers.push(server);
    return new Promise((done) => server.listen(0, '127.0.0.1', () => done((server.address() as { port: number }).port)));
}

async function closedPort(): Promise<number> {
    const server = createServer();
    const port = await listen(server);
    await new Promise((done) => server.close(done));
    return port;
}

/** The error text of a sign-in against `wsUrl`, as the native side answers it. */
function signInError(wsUrl: string): Promise<string> {
    const appdata = mkdtempSync(join(tmpdir(), 'quorvane-contract-'));
    folders.push(appdata);
    // Without the extra CA the stand-in's certificate comes from an unknown authority.
    const env: NodeJS.ProcessEnv = { ...process.env, LOCALAPPDATA: appdata };
    delete env.QUORVANE_EXTRA_CA_FILE;
    // The runner writes the whole default settings file; only the LaunchServer address changes.
    execFileSync(runner, ['get_ram_gb'], { env, stdio: 'ignore' });
    const file = join(appdata, 'Project Quorvane', 'config.json');
    const config = JSON.parse(readFileSync(file, 'utf8')) as Record<string, unknown>;
    writeFileSync(file, JSON.stringify({ ...config, gravit_ws_url: wsUrl }));
    const args = JSON.stringify({ login: 'demo', password: 'demo', authId: 'std' });
    return new Promise((done, fail) => {
        execFile(runner, ['gravit_login', args], { env, encoding: 'utf8' }, (_error, stdout) => {
            const answer = stdout
                .split('\n')
                .filter((l) => l.startsWith('{"error"') || l.startsWith('{"ok"'))
                .pop();
            if (!answer) return fail(new Error(`no answer from the runner: ${stdout}`));
            const parsed = JSON.parse(answer) as { error?: string };
            if (typeof parsed.error !== 'string') return fail(new Error(`sign-in did not fail: ${answer}`));
            done(parsed.error);
        });
    });
}

const texts = new Map<string, string>();

beforeAll(async () => {
    if (!existsSync(runner)) throw new Error(`${runner} is missing: build the native side first (bash scripts/build.sh)`);
    // The link tries its configured endpoint among the built-in ones and reports the last one
    // tried; on the test machine every one of them refuses the connection.
    texts.set('closed port', await signInError(`wss://127.0.0.1:${await closedPort()}/api`));
}, 90_000);

afterAll(() => {
    for (const s of servers) s.close();
    for (const f of folders) rmSync(f, { recursive: true, force: true });
});

describe('network failures of the LaunchServer link', () => {
    it.each([['closed port', 'Connection refused (os error 111)']])('%s: the native text carries %j', (name, phrase) => {
        const text = texts.get(name) ?? '';
        expect(text).toContain('Launcher handshake failed after 3 attempts');
        expect(text).toContain(phrase);
    });

    it.each(['closed port'])(
        '%s reads as a network failure at sign-in and at launch',
        (name) => {
            const text = texts.get(name) ?? '';
            expect(classifyLoginError(text), text).toBe('authErrorConnect');
            expect(classifyLaunchError(text).title, text).toBe('launchErrNetworkTitle');
        },
    );
});
