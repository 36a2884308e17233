// Stand-in for the project's site API over HTTPS on 127.0.0.1. Routes come from a table
// ("METHOD /path" -> handler) that route modules fill, over an in-memory store (store.mjs:
// users, sessions, devices, news, registrations, verification states) seeded with the demo
// account; a test may script any route's answer, delay it or break the connection through the
// control channel.
//
// Announces {"port", "hang_port"}: hang_port accepts TCP connections and never speaks, a base
// that hangs in the TLS handshake.
//
// Control commands (one JSON line each, answered with {"ok":true}):
//   {"script": {"method", "path", "status", "body" (JSON) | "raw" (text), "delay_ms",
//               "destroy": true (drop the connection before answering), "times": n,
//               "content_type": type, "pad_bytes": n (n blanks after the body)}}
//   {"clear": true}                 forget scripted answers
//   {"record": true|false}          print one JSON line per request received
//   {"bearer": "<token>"}           the launcher bearer token the refresh route accepts
//   route modules add their own, which may answer with a record of their own
//   (routes/launcher_update.mjs: {"update": ...})
//   Store (store.mjs): {"store": "empty"|"demo"} starts it over; {"add_user": {username, email,
//   password, email_verified, is_admin, is_banned}}, {"add_session": {username, access_token,
//   mac_address, ip_address, server_id}} and {"add_news": {tag, title, body, is_published}}
//   answer the new row; {"verify": nickname|email}, {"email_status": {who, status}};
//   {"dump": true} answers {"store": {...}}.
//
// Arguments (the demo's): --port=N listens on a fixed port; --confirm-after-ms=N stands in for
// the player who opens the confirmation letter: a new account's e-mail counts as confirmed N ms
// after its registration; --store-file=<path> keeps the store in that file between runs.
import https from 'node:https';
import net from 'node:net';
import { tlsOptions } from '../common/tls.mjs';
import { announce } from '../common/ready.mjs';
import { onControl } from '../common/control.mjs';
import { createHash } from 'node:crypto';
import { createRoutes } from './routes/index.mjs';
import { createStore } from './store.mjs';

const argValue = (name) => process.argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
const state = {
  bearer: process.env.QUORVANE_SITE_BEARER ?? '',
  record: false,
  scripted: [],
  // Control handlers of route modules, each given every command.
  controls: [],
  store: createStore({ file: argValue('store-file') }),
  confirmAfterMs: Number(argValue('confirm-after-ms') ?? 0),
};
const routes = createRoutes(state);
const sockets = new Set();

function reply(res, status, body) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  res.writeHead(status, { 'content-type': 'application/json' });
  res.end(text);
}

function takeScripted(method, path) {
  const i = state.scripted.findIndex((s) => s.method === method && s.path === path);
  if (i < 0) return null;
  const s = state.scripted[i];
  if (s.times !== undefined && --s.times <= 0) state.scripted.splice(i, 1);
  return s;
}

// Passwords and access tokens in a recorded body appear as "sha256:<hex>" of their value.
const MASKED = new Set(['password', 'password_confirm', 'access_token']);
const sha256 = (text) => createHash('sha256').update(text).digest('hex');
function masked(body) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) return body;
  return Object.fromEntries(Object.entries(body).map(([k, v]) =>
    [k, MASKED.has(k) && typeof v === 'string' ? `sha256:${sha256(v)}` : v]));
}

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

const server = https.createServer(tlsOptions(), async (req, res) => {
  const url = new URL(req.url, 'https://site.invalid');
  const text = await readBody(req);
  let json = null;
  try {
    json = text ? JSON.parse(text) : null;
  } catch {
    json = undefined;
  }
  const auth = req.headers.authorization;
  if (state.record) {
    // Which credential came, never the credential itself: whether it is the launcher's bearer,
    // whose session it opens, and its digest for a test that knows what it sent.
    const token = auth?.startsWith('Bearer ') ? auth.slice('Bearer '.length) : null;
    process.stdout.write(JSON.stringify({
      request: {
        method: req.method,
        path: url.pathname + url.search,
        host: req.headers.host,
        has_authorization: auth !== undefined,
        bearer_ok: auth !== undefined && auth === `Bearer ${state.bearer}`,
        bearer_user: token === null ? null : (state.store.userOfToken(token)?.user.username ?? null),
        bearer_sha256: token === null ? null : sha256(token),
        content_type: req.headers['content-type'] ?? null,
        body: json === undefined ? text : masked(json),
        body_keys: json !== null && typeof json === 'object' && !Array.isArray(json) ? Object.keys(json) : null,
      },
    }) + '\n');
  }
  const scripted = takeScripted(req.method, url.pathname);
  if (scripted) {
    if (scripted.delay_ms) await new Promise((r) => setTimeout(r, scripted.delay_ms));
    if (scripted.destroy) return req.socket.destroy();
    if (res.destroyed) return;
    const body = scripted.raw !== undefined ? scripted.raw : JSON.stringify(scripted.body ?? {});
    res.writeHead(scripted.status ?? 200, { 'content-type': scripted.content_type ?? 'application/json' });
    return res.end(body + ' '.repeat(scripted.pad_bytes ?? 0));
  }
  const found = routes.match(req.method, url.pathname);
  if (!found) return reply(res, 404, { error: 'not_found' });
  const answer = await found.handler({ req, res, url, json, auth, params: found.params });
  if (req.method !== 'GET') state.store.persist();
  // A handler that wrote its own answer (headers, bytes, ranges) says so with {handled: true}.
  if (answer.handled) return;
  reply(res, answer.status, answer.body);
});
server.on('connection', (s) => {
  sockets.add(s);
  s.on('close', () => sockets.delete(s));
});

const hang = net.createServer((s) => {
  sockets.add(s);
  s.on('error', () => {});
  s.on('close', () => sockets.delete(s));
});

onControl((cmd) => {
  if (cmd.script) state.scripted.push({ ...cmd.script, method: cmd.script.method ?? 'GET' });
  if (cmd.clear) state.scripted = [];
  if (cmd.record !== undefined) state.record = !!cmd.record;
  if (cmd.bearer !== undefined) state.bearer = cmd.bearer;
  for (const control of state.controls) {
    const answer = control(cmd);
    if (answer) return answer;
  }
  const answer = state.store.control(cmd);
  state.store.persist();
  return answer ? { ok: true, ...answer } : undefined;
}, () => {
  for (const s of sockets) s.destroy();
  server.close();
  hang.close();
});

server.listen(Number(argValue('port') ?? 0), '127.0.0.1', () => {
  hang.listen(0, '127.0.0.1', () => {
    announce({ port: server.address().port, hang_port: hang.address().port });
  });
});
