// Stand-in for the Adoptium API, over TLS on 127.0.0.1. The binary endpoint
//   GET /v3/binary/latest/{feature}/ga/{os}/{arch}/{image}/hotspot/normal/eclipse
// answers like the real service with a redirect to the archive itself, here
// /download/{feature}-{os}-{arch}-{image}.tar.gz (or .zip) when that file is in the runtimes
// folder; otherwise 404 with the API's JSON error.
//
// Arguments: --runtimes=DIR the folder of archives; --port=N a fixed port (the demo).
// Announcement: {"port":P}
//
// Control channel (stdin, one JSON object per line; "ack":V is answered {"event":"ack","ack":V}):
//   {"runtimes":dir}     use another folder
//   {"status":N}         answer every API request with status N (0: normal again)
//
// Records (stdout, one JSON line each): {"event":"request","path":p,"status":s}
import { existsSync, readFileSync } from 'node:fs';
import https from 'node:https';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { tlsOptions } from '../common/tls.mjs';
import { announce, exitWhenParentGoes } from '../common/ready.mjs';

const argValue = (name) => process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1];
let runtimes = argValue('runtimes') ?? '.';
let forcedStatus = 0;

const emit = (record) => process.stdout.write(JSON.stringify(record) + '\n');
const apiPath =
  /^\/v3\/binary\/latest\/(\d+)\/ga\/([a-z]+)\/([a-z0-9_]+)\/(jre|jdk)\/hotspot\/normal\/eclipse$/;
const downloadPath = /^\/download\/([A-Za-z0-9_.-]+)$/;

function archiveFor(feature, os, arch, image) {
  for (const ext of ['tar.gz', 'zip']) {
    const name = `${feature}-${os}-${arch}-${image}.${ext}`;
    if (existsSync(join(runtimes, name))) return name;
  }
  return null;
}

const server = https.createServer(tlsOptions(), (req, res) => {
  const path = new URL(req.url, 'https://127.0.0.1').pathname;
  const done = (status, headers, body) => {
    emit({ event: 'request', path, status });
    res.writeHead(status, { ...headers, 'content-length': Buffer.byteLength(body) });
    res.end(body);
  };
  if (req.method !== 'GET') return done(405, {}, '');
  const api = apiPath.exec(path);
  if (api) {
    if (forcedStatus) return done(forcedStatus, {}, '');
    const name = archiveFor(api[1], api[2], api[3], api[4]);
    if (!name) {
      const error = JSON.stringify({ errorMessage: 'No releases match the request' });
      return done(404, { 'content-type': 'application/json' }, error);
    }
    return done(307, { location: `/download/${name}` }, '');
  }
  const download = downloadPath.exec(path);
  if (download && existsSync(join(runtimes, download[1]))) {
    const body = readFileSync(join(runtimes, download[1]));
    return done(200, { 'content-type': 'application/octet-stream' }, body);
  }
  done(404, {}, '');
});

createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  const cmd = JSON.parse(line);
  if (cmd.runtimes !== undefined) runtimes = cmd.runtimes;
  if (cmd.status !== undefined) forcedStatus = cmd.status;
  if (cmd.ack !== undefined) emit({ event: 'ack', ack: cmd.ack });
});

server.listen(Number(argValue('port') ?? 0), '127.0.0.1', () =>
  announce({ port: server.address().port }),
);
exitWhenParentGoes(() => server.close());
