// Runs a command beside a peer on 127.0.0.1:PORT and passes its output and exit code on:
//   node withPeer.mjs KIND PORT COMMAND [ARGS...]
// KIND "none" opens nothing; "silent" accepts TCP connections and never answers; "tls" answers
// TLS with the stand-ins' certificate (QUORVANE_TEST_CA_DIR), which only the test CA vouches for.
// Meant to run alone in a private network, where the port is surely free.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { createServer as createTlsServer } from 'node:tls';

const [kind, port, command, ...args] = process.argv.slice(2);

function peer() {
    if (kind === 'none') return null;
    if (kind === 'silent') return createServer(() => {});
    if (kind === 'tls') {
        const dir = process.env.QUORVANE_TEST_CA_DIR;
        if (!dir) throw new Error('QUORVANE_TEST_CA_DIR is not set (bash scripts/make-test-ca.sh build/test-ca)');
        const key = readFileSync(join(dir, 'server.key'));
        const cert = readFileSync(join(dir, 'server.pem'));
        return createTlsServer({ key, cert }, () => {});
    }
    throw new Error(`unknown peer kind: ${kind}`);
}

const server = peer();
if (server) await new Promise((done) => server.listen(Number(port), '127.0.0.1', done));
const child = spawn(command, args, { stdio: 'inherit' });
child.on('exit', (code) => process.exit(code ?? 1));
