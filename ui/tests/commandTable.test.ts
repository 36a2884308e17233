// The page's command wrappers against the native command table, as the headless runner lists it:
// every name the page calls exists, every key it sends is one the command takes, and no required
// argument is left out. A renamed key on either side fails here.
import {execFileSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import {resolve} from 'node:path';
import {afterEach, describe, expect, it} from 'vitest';

import * as commands from '../src/bridge/commands';

import {installMockBridge, type InstalledMock} from '../src/bridge/mock';

interface NativeArg {
    key: string;
    type: string;
    optional: boolean;
}

// Tests run from ui/.
const runner = resolve(process.cwd(), '..', 'build', 'quorvane-invoke');

function nativeTable(): Map<string, NativeArg[]> {
    if (!existsSync(runner))
        throw new Error(
            `${runner} is missing: build the native side first (bash scripts/build.sh)`);
    const out = execFileSync(runner, ['--list'], {encoding: 'utf8'});
    const table = new Map<string, NativeArg[]>();
    for (const line of out.split('\n').filter(Boolean)) {
        const entry = JSON.parse(line) as {
            command: string;
            args: NativeArg[]
        };
        table.set(entry.command, entry.args);
    }
    return table;
}

// A value of the argument's declared type, so the wrapper's own filters keep every key.
function sample(i: number): unknown { return ['x', 1, true][i % 3]; }

let mock: InstalledMock|undefined;
afterEach(() => mock?.uninstall());

describe('page command wrappers', () => {
    it('match the native command table', async () => {
        const table = nativeTable();
        expect(table.size).toBe(58);
        mock = installMockBridge();
        const wrappers = Object.entries(commands).filter(([, v]) => typeof v === 'function') as [
            string,
            (...a: unknown[]) => Promise<unknown>,
        ][];
        expect(wrappers.length).toBeGreaterThan(40);
        for (const [name, wrapper] of wrappers) {
            const before = mock.calls.length;
            const args = Array.from({length: Math.max(wrapper.length, 6)}, (_, i) => sample(i));
            await wrapper(...args).catch(() => undefined);
            expect(mock.calls.length, `${name} made no call`).toBe(before + 1);
        }
        const problems: string[] = [];
        for (const {cmd, args} of mock.calls) {
            const native = table.get(cmd);
            if (!native) {
                problems.push(`${cmd}: no such native command`);
                continue;
            }
            const keys = Object.keys(args);
            for (const key of keys) {
                if (!native.some((a) => a.key === key))
                    problems.push(`${cmd}: native side takes no "${key}"`);
            }
            for (const a of native) {
                if (!a.optional && !keys.includes(a.key))
                    problems.push(`${cmd}: required "${a.key}" not sent`);
            }
        }
        expect(problems).toEqual([]);
    });
});
