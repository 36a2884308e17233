// The texts the native link really produces when the LaunchServer cannot be reached, obtained
// from the headless runner, must read as network failures to both the sign-in and the launch
// classifiers; never as a launcher mismatch.
// @vitest-environment node
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { classifyLoginError } from '../src/auth/classifyLoginError';
import { classifyLaunchError } from '../src/launch/classifyLaunchError';

// Tests run from ui/.
const root = resolve(process.cwd(), '..');
const runner = join(root, 'build', 'quorvane-invoke');
// The same runner linked for a site whose every name fails to resolve.
const unknownHostRunner = join(root, 'build', 'quorvane-invoke-unknown-host');
const withPeer = join(root, 'ui', 'tests', 'support', 'withPeer.mjs');
// The link tries its endpoints in turn and reports the last: the built-in one on the site host's
// port 9274.
const lastEndpointPort = 9274;

const folders: string[] = [];

/**
 * The error text of a sign-in by `program` with the default settings while `peer` stands on the
 * last endpoint. Each run has a network of its own (a private loopback, no route out), so the
 * fixed port is free and no name lookup leaves the machine.
 */
function signInError(program: string, peer: 'none' | 'silent' | 'tls'): Promise<string> {
    const appdata = mkdtempSync(join(tmpdir(), 'quorvane-contract-'));
    folders.push(appdata);
    // Without the extra CA the stand-ins' certificate comes from an unknown authority.
    const env: NodeJS.ProcessEnv = { ...process.env, LOCALAPPDATA: appdata };
    delete env.QUORVANE_EXTRA_CA_FILE;
    const args = JSON.stringify({ login: 'demo', password: 'demo', authId: 'std' });
    const command = [process.execPath, withPeer, peer, String(lastEndpointPort), program, 'gravit_login', args];
    const isolated = ['--map-root-user', '--net', '--', 'sh', '-c', 'ip link set lo up && exec "$@"', 'sh', ...command];
    return new Promise((done, fail) => {
        execFile('unshare', isolated, { env, encoding: 'utf8' }, (error, stdout, stderr) => {
            const answer = stdout
                .split('\n')
                .filter((l) => l.startsWith('{"error"') || l.startsWith('{"ok"'))
                .pop();
            if (!answer) return fail(new Error(`no answer from the runner: ${error?.message ?? ''}\n${stdout}\n${stderr}`));
            const parsed = JSON.parse(answer) as { error?: string };
            if (typeof parsed.error !== 'string') return fail(new Error(`sign-in did not fail: ${answer}`));
            done(parsed.error);
        });
    });
}

// Case, program, the peer on the last endpoint, and what the native text says of it.
const cases = [
    ['closed port', runner, 'none', 'Connection refused (os error 111)'],
    ['unknown host', unknownHostRunner, 'none', 'Name or service not known'],
    ['certificate from an unknown CA', runner, 'tls', 'certificate verify failed'],
    ['silent peer', runner, 'silent', 'connect timeout'],
] as const;

const texts = new Map<string, string>();

beforeAll(async () => {
    for (const program of [runner, unknownHostRunner]) {
        if (!existsSync(program)) throw new Error(`${program} is missing: build the native side first (bash scripts/build.sh)`);
    }
    // The silent peer costs three rounds of the link's connect time-out; the cases run side by side.
    const found = await Promise.all(cases.map(([, program, peer]) => signInError(program, peer)));
    cases.forEach(([name], i) => texts.set(name, found[i] ?? ''));
}, 90_000);

afterAll(() => {
    for (const f of folders) rmSync(f, { recursive: true, force: true });
});

describe('network failures of the LaunchServer link', () => {
    it.each(cases.map(([name, , , phrase]) => [name, phrase]))('%s: the native text carries %j', (name, phrase) => {
        const text = texts.get(name) ?? '';
        expect(text).toContain(`Launcher handshake failed after 3 attempts: attempt 1: connect failed: WebSocket: wss://`);
        expect(text).toContain(`:${lastEndpointPort}/api: ${phrase}`);
    });

    it.each(cases.map(([name]) => name))('%s reads as a network failure at sign-in and at launch', (name) => {
        const text = texts.get(name) ?? '';
        expect(classifyLoginError(text), text).toBe('authErrorConnect');
        expect(classifyLaunchError(text).title, text).toBe('launchErrNetworkTitle');
    });
});
