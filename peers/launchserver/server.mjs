// Stand-in LaunchServer for tests and the demo: the WebSocket request API (any path) and the
// HTTP web base, both over TLS on one 127.0.0.1 port, plus a "silent" TCP port that accepts
// and never answers (for connect time-outs).
//
// Announcement: {"port":P,"silent_port":Q}
//
// Control channel (stdin, one JSON object per line):
//   {"on":"<type>", ...}   a rule for requests of that type. Rules of a type are used in the
//                          order given; one with "times":N is used N times, one without stays.
//     "reply":{...}          members of the reply ("requestUUID" is added)
//     "error":"text"         an error reply {"type":"error","error":text}
//     "delay_ms":N           wait before answering
//     "silent":true          never answer
//     "close":true           send a close frame instead of answering
//     "terminate":true       drop the TCP connection instead of answering
//     "uuid":"upper"|"simple"|"braced"|"urn"|"none"  how the reply echoes the request id
//     "pad":N                add a member "pad" holding N characters (oversized replies)
//     "before":[frame...]    frames sent first: {"text":s}, {"binary":s}, {"ping":true},
//                            {"json":{...}} (sent as is)
//   {"handshake":{"token":t,"exe":path,"update_url":u}}  "launcher" requests without a rule
//       are checked: a wrong secureHash gets the error "Invalid secureHash"; a hash that is
//       not the SHA-512 of `exe` gets {"needUpdate":true,"url":u}; otherwise needUpdate false.
//   {"reset":true}          forget every rule and the handshake check
//   {"drop":"close"|"terminate", "conn":N}   end connection N (all when "conn" is absent)
//   {"reject_upgrade":status}   answer WebSocket upgrades with that HTTP status (0: accept)
//   {"file":{"path":"/x","body":s,"status":200}}   serve a body on the web base
//   {"serve_dir":dir,"prefix":"/launchserver/"}   serve files of dir under the prefix
//   {"client_dir":{"name":D,"path":dir,"digest":form,"prefix":"/","url":u,"flat":true}}
//       "update" {"dirName":D} answers the hashed tree of dir (read afresh on each request) and
//       the web base serves its files under prefix + D + "/". Digests are written as "hex"
//       (default), "HEX", "base64", "base64url" (unpadded), "array" or "none"; "url" adds the
//       reply's download base; "flat" leaves out the {"map":{"map":...}} wrapping;
//       "throttle":N sends each file body at about N bytes a second. A later command for the
//       same D replaces it.
//   Any control line with "ack":V is answered with {"event":"ack","ack":V} once applied.
//
// Players (accounts.mjs): requests without a rule are answered from the stand-in's own state.
// "getAvailabilityAuth" lists the offered methods; "auth" signs in a known account with the
// offered method ("auth.methodnotfound", "auth.usernotfound", "auth.wrongpassword" otherwise)
// and issues an access token with an OAuth pair; "restore" honours issued tokens ("auth.
// expiredtoken: Token expired" otherwise); "exit" withdraws the token signed in on that
// connection; "profiles" lists the published profiles. The demo account "demo" / "demo" always
// exists. Control: {"auth_methods":[{name,displayName}...]}, {"account":{login,password,
// username,uuid}}, {"revoke":token|"all"}, {"token_expire":seconds}, {"profiles":[...]}.
//
// Arguments: --port=N listens on a fixed port (the demo); --demo publishes the demo profiles;
// --clients=DIR serves each sub-folder of DIR as the directory of its name (as "client_dir"
// with the defaults), which is how the demo gets its client and asset folders;
// --site-api=<https base> takes the players from the site API stand-in (accounts.mjs);
// --state=FILE keeps the issued tokens in FILE across restarts.
//
// Records (stdout, one JSON line each) for the test to read:
//   {"event":"connection","conn":N,"path":p}   {"event":"closed","conn":N}
//   {"event":"request","conn":N,"type":t,"raw":frame text,"proof":{"hash":b,"secure":b}}
//   {"event":"http","method":m,"path":p,"status":s}
// The raw frames can hold credentials; they go only to the test through stdout, never stderr.
import { createHash } from 'node:crypto';
import { readFileSync, existsSync, statSync, readdirSync } from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import { join, normalize, sep } from 'node:path';
import { createInterface } from 'node:readline';
import { WebSocketServer } from 'ws';
import { tlsOptions } from '../common/tls.mjs';
import { announce, exitWhenParentGoes } from '../common/ready.mjs';
import { createAccounts, DEMO_PROFILES } from './accounts.mjs';
import { hashedTree } from './hashed_tree.mjs';

const argValue = (name) => process.argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
const fixedPort = Number(argValue('port') ?? 0);
const accounts = createAccounts({ siteApi: argValue('site-api'), stateFile: argValue('state') });
if (process.argv.includes('--demo')) accounts.control({ profiles: DEMO_PROFILES });

const emit = (record) => process.stdout.write(JSON.stringify(record) + '\n');

let rules = new Map(); // type -> [rule]
let handshake = null;
let rejectUpgrade = 0;
const files = new Map(); // path -> {body, status}
const dirs = []; // {dir, prefix}
const clientDirs = new Map(); // update dirName -> {path, digest, prefix, url, flat}
const clientsRoot = argValue('clients');

function servedClient(name) {
  const known = clientDirs.get(name);
  if (known) return known;
  if (!clientsRoot || typeof name !== 'string' || name.includes('/') || name.startsWith('.')) return null;
  const path = join(clientsRoot, name);
  return existsSync(path) && statSync(path).isDirectory() ? { path } : null;
}

function updateReply(req) {
  const client = servedClient(req.dirName);
  if (!client) return { type: 'error', error: `Directory ${req.dirName} not found` };
  const tree = hashedTree(client.path, client.digest ?? 'hex');
  const reply = { type: 'update', hdir: client.flat ? { map: tree } : { map: { map: tree } } };
  if (client.url !== undefined) reply.url = client.url;
  return reply;
}
const connections = new Map(); // id -> ws
let nextConn = 1;

function takeRule(type) {
  const list = rules.get(type);
  if (!list || list.length === 0) return null;
  const rule = list[0];
  if (rule.times !== undefined) {
    rule.times -= 1;
    if (rule.times <= 0) list.shift();
  }
  return rule;
}

const b64 = (algo, data) => createHash(algo).update(data).digest('base64');

function checkProof(req) {
  if (!handshake) return null;
  const hash = handshake.hash !== null && req.hash === handshake.hash;
  const secure =
    typeof req.secureSalt === 'string' &&
    req.secureHash === b64('sha256', `${handshake.token ?? ''}.${req.secureSalt}`);
  return { hash, secure };
}

function defaultReply(type, proof, req, conn) {
  const answered = accounts.reply(type, req, conn);
  if (answered) return answered;
  switch (type) {
    case 'launcher':
      if (proof && !proof.secure) return { type: 'error', error: 'Invalid secureHash' };
      if (proof && !proof.hash)
        return { type: 'launcher', needUpdate: true, url: handshake.update_url ?? 'https://127.0.0.1/update' };
      return { type: 'launcher', needUpdate: false };
    case 'setProfile':
      return { type };
    case 'update':
      return updateReply(req);
    default:
      return { type: 'error', error: `Unknown request: ${type}` };
  }
}

function echoId(id, form) {
  switch (form) {
    case 'upper': return id.toUpperCase();
    case 'simple': return id.replaceAll('-', '');
    case 'braced': return `{${id}}`;
    case 'urn': return `urn:uuid:${id}`;
    default: return id;
  }
}

function sendFrame(ws, frame) {
  if (frame.text !== undefined) ws.send(frame.text);
  else if (frame.binary !== undefined) ws.send(Buffer.from(frame.binary), { binary: true });
  else if (frame.ping) ws.ping();
  else if (frame.json !== undefined) ws.send(JSON.stringify(frame.json));
}

function answer(ws, conn, text) {
  let req;
  try {
    req = JSON.parse(text);
  } catch {
    emit({ event: 'request', conn, type: null, raw: text });
    return;
  }
  const type = req.type;
  const proof = type === 'launcher' ? checkProof(req) : null;
  emit({ event: 'request', conn, type, raw: text, ...(proof ? { proof } : {}) });
  const rule = takeRule(type) ?? {};
  const act = async () => {
    if (ws.readyState !== ws.OPEN) return;
    for (const frame of rule.before ?? []) sendFrame(ws, frame);
    if (rule.silent) return;
    if (rule.close) return ws.close();
    if (rule.terminate) return ws.terminate();
    let reply;
    if (rule.error !== undefined) reply = { type: 'error', error: rule.error };
    else if (rule.reply !== undefined) reply = { ...rule.reply };
    else reply = await defaultReply(type, proof, req, conn);
    if (ws.readyState !== ws.OPEN) return;
    if (rule.uuid !== 'none') reply.requestUUID = echoId(req.requestUUID, rule.uuid);
    if (rule.pad) reply.pad = 'x'.repeat(rule.pad);
    ws.send(JSON.stringify(reply));
  };
  if (rule.delay_ms) setTimeout(act, rule.delay_ms);
  else act();
}

// A body in tenths of a second, `rate` bytes a second, for tests that stop a download midway.
function sendSlowly(res, body, rate) {
  const piece = Math.max(1, Math.floor(rate / 10));
  let offset = 0;
  const next = () => {
    if (res.destroyed) return;
    res.write(body.subarray(offset, offset + piece));
    offset += piece;
    if (offset >= body.length) res.end();
    else setTimeout(next, 100);
  };
  next();
}

function serveHttp(req, res) {
  const path = decodeURIComponent(new URL(req.url, 'https://127.0.0.1').pathname);
  const done = (status, body, rate = 0) => {
    emit({ event: 'http', method: req.method, path, status });
    if (!rate || !body?.length) {
      res.writeHead(status);
      return res.end(body);
    }
    res.writeHead(status, { 'Content-Length': body.length });
    sendSlowly(res, body, rate);
  };
  if (req.method !== 'GET') return done(405, '');
  const file = files.get(path);
  if (file) return done(file.status ?? 200, file.body ?? '');
  for (const { dir, prefix, throttle } of dirs) {
    if (!path.startsWith(prefix)) continue;
    const rel = normalize(path.slice(prefix.length));
    if (rel.startsWith('..') || rel.startsWith(sep)) continue;
    const full = join(dir, rel);
    if (existsSync(full) && statSync(full).isFile()) return done(200, readFileSync(full), throttle);
  }
  if (clientsRoot) {
    const rel = normalize(path.slice(1));
    const full = join(clientsRoot, rel);
    if (!rel.startsWith('..') && existsSync(full) && statSync(full).isFile()) {
      return done(200, readFileSync(full));
    }
  }
  done(404, '');
}

const server = https.createServer(tlsOptions(), serveHttp);
const wss = new WebSocketServer({ noServer: true, maxPayload: 256 * 1024 * 1024 });
server.on('upgrade', (req, socket, head) => {
  if (rejectUpgrade) {
    socket.end(`HTTP/1.1 ${rejectUpgrade} Rejected\r\nContent-Length: 0\r\n\r\n`);
    return;
  }
  wss.handleUpgrade(req, socket, head, (ws) => {
    const conn = nextConn++;
    connections.set(conn, ws);
    emit({ event: 'connection', conn, path: req.url });
    ws.on('message', (data, isBinary) => {
      if (!isBinary) answer(ws, conn, data.toString('utf8'));
    });
    ws.on('close', () => {
      connections.delete(conn);
      accounts.closed(conn);
      emit({ event: 'closed', conn });
    });
    ws.on('error', () => {});
  });
});

const silentSockets = new Set();
const silent = net.createServer((socket) => {
  silentSockets.add(socket);
  socket.on('error', () => {});
  socket.on('close', () => silentSockets.delete(socket));
});

function control(cmd) {
  accounts.control(cmd);
  if (cmd.on !== undefined) {
    const { on, ...rule } = cmd;
    if (!rules.has(on)) rules.set(on, []);
    rules.get(on).push(rule);
  }
  if (cmd.reset) {
    rules = new Map();
    handshake = null;
  }
  if (cmd.handshake !== undefined) {
    // The build's digest is taken once, here, so that answering stays quick.
    let hash = null;
    try {
      hash = b64('sha512', readFileSync(cmd.handshake.exe));
    } catch {
      hash = null;
    }
    handshake = { ...cmd.handshake, hash };
  }
  if (cmd.reject_upgrade !== undefined) rejectUpgrade = cmd.reject_upgrade;
  if (cmd.file !== undefined) files.set(cmd.file.path, cmd.file);
  if (cmd.serve_dir !== undefined) dirs.push({ dir: cmd.serve_dir, prefix: cmd.prefix ?? '/' });
  if (cmd.client_dir !== undefined) {
    const { name, path, prefix = '/', throttle = 0 } = cmd.client_dir;
    clientDirs.set(name, cmd.client_dir);
    dirs.unshift({ dir: path, prefix: `${prefix}${name}/`, throttle });
  }
  if (cmd.drop !== undefined) {
    for (const [id, ws] of connections) {
      if (cmd.conn !== undefined && cmd.conn !== id) continue;
      if (cmd.drop === 'terminate') ws.terminate();
      else ws.close();
    }
  }
  if (cmd.ack !== undefined) emit({ event: 'ack', ack: cmd.ack });
}

createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  try {
    control(JSON.parse(line));
  } catch (e) {
    emit({ event: 'control_error', message: String(e) });
  }
});

server.listen(fixedPort, '127.0.0.1', () => {
  silent.listen(0, '127.0.0.1', () =>
    announce({ port: server.address().port, silent_port: silent.address().port }),
  );
});
exitWhenParentGoes(() => {
  for (const s of silentSockets) s.destroy();
  server.close();
  silent.close();
});
