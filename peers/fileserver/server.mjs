// Stand-in file server with scripted faults, for the download tests: serves the files of a
// folder (and in-memory files) over HTTPS on 127.0.0.1, and misbehaves on request per path.
//
// Arguments: --root=DIR serves DIR under "/" from the start.
// Announcement: {"port":P}
//
// Control channel (stdin, one JSON object per line; "ack":V is answered {"event":"ack","ack":V}):
//   {"root":dir}                          serve the files of dir under "/"
//   {"file":{"path":"/x","body":s}}       serve s (or "base64":b) at /x
//   {"fault":{"path":"/x", "kind":k, "times":N, ...}}
//       Faults of a path are used in the order given; one with "times":N is used N times, one
//       without stays. Kinds:
//       "status"  answer "status" (e.g. 503) with a short body
//       "drop"    announce the full length, send "after" bytes (default half), destroy the socket
//       "short"   announce the full length, send "after" bytes, then end the connection cleanly
//       "wrong"   send "body" (default: the file with its first byte changed), length matching
//       "long"    send the file plus "extra" bytes; "announce":"file" keeps the file's length in
//                 the head, so the extra bytes overrun it (default: the head counts them)
//       "stall"   announce the full length, send "after" bytes, then nothing (connection open)
//       "slow"    send the file in pieces of "chunk" bytes every "tick_ms" ms
//       Any fault may carry "delay_ms" before its answer starts.
//   {"reset":true}                        forget every fault; stalled connections are destroyed
//   {"close_idle":true}                   end every open connection
//
// Records (stdout, one JSON line each):
//   {"event":"connection","conn":N,"t":ms since start}
//   {"event":"request","conn":N,"path":p,"status":s,"fault":k|null,"t":ms since start}
//   {"event":"stalled","conn":N,"path":p,"bytes":n}   a stall began after n body bytes
import { readFileSync, statSync } from 'node:fs';
import https from 'node:https';
import { join, normalize, sep } from 'node:path';
import { createInterface } from 'node:readline';
import { tlsOptions } from '../common/tls.mjs';
import { announce, exitWhenParentGoes } from '../common/ready.mjs';

const emit = (record) => process.stdout.write(JSON.stringify(record) + '\n');
const started = Date.now();
let root = process.argv.find((a) => a.startsWith('--root='))?.slice('--root='.length) ?? null;
const files = new Map(); // path -> Buffer
let faults = new Map(); // path -> [fault]
const sockets = new Set();
let nextConn = 1;

function takeFault(path) {
  const list = faults.get(path);
  if (!list || list.length === 0) return null;
  const fault = list[0];
  if (fault.times !== undefined) {
    fault.times -= 1;
    if (fault.times <= 0) list.shift();
  }
  return fault;
}

function lookup(path) {
  if (files.has(path)) return files.get(path);
  if (root === null) return null;
  const rel = normalize(path.replace(/^\/+/, ''));
  if (rel.startsWith('..') || rel.startsWith(sep)) return null;
  const full = join(root, rel);
  try {
    if (!statSync(full).isFile()) return null;
    return readFileSync(full);
  } catch {
    return null;
  }
}

// A raw response on the socket, for the faults Node's own response object would refuse
// (bodies that do not match their head). It says the connection is not used again.
function rawHead(status, length) {
  return `HTTP/1.1 ${status} X\r\nContent-Length: ${length}\r\nConnection: close\r\n\r\n`;
}

// Ends the connection once what was written has gone out, both ways, so the client never
// finds it half open and sends another request into it.
function closeAfterWrite(socket) {
  socket.end(() => socket.destroy());
}

function answer(req, res, conn) {
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, 'https://127.0.0.1').pathname);
  } catch {
    path = req.url;
  }
  const body = req.method === 'GET' ? lookup(path) : null;
  const fault = body === null ? null : takeFault(path);
  const record = (status) =>
    emit({ event: 'request', conn, path, status, fault: fault?.kind ?? null, t: Date.now() - started });
  const socket = req.socket;
  if (body === null) {
    record(404);
    res.writeHead(404, { 'Content-Length': 0 });
    return res.end();
  }
  const act = () => {
    const half = Math.floor(body.length / 2);
    switch (fault?.kind) {
      case undefined:
        record(200);
        res.writeHead(200, { 'Content-Length': body.length });
        return res.end(body);
      case 'status': {
        const text = Buffer.from(`fault ${fault.status}`);
        record(fault.status);
        res.writeHead(fault.status, { 'Content-Length': text.length });
        return res.end(text);
      }
      case 'wrong': {
        let wrong;
        if (fault.body !== undefined) wrong = Buffer.from(fault.body);
        else {
          wrong = Buffer.from(body);
          if (wrong.length > 0) wrong[0] ^= 0xff;
        }
        record(200);
        res.writeHead(200, { 'Content-Length': wrong.length });
        return res.end(wrong);
      }
      case 'slow': {
        record(200);
        res.writeHead(200, { 'Content-Length': body.length });
        const chunk = fault.chunk ?? 1024;
        let at = 0;
        const step = () => {
          if (socket.destroyed) return;
          const next = Math.min(at + chunk, body.length);
          res.write(body.subarray(at, next));
          at = next;
          if (at >= body.length) res.end();
          else setTimeout(step, fault.tick_ms ?? 10);
        };
        return step();
      }
      case 'long': {
        record(200);
        const extra = Buffer.alloc(fault.extra ?? 16, 0x2a);
        const length = fault.announce === 'file' ? body.length : body.length + extra.length;
        socket.write(rawHead(200, length));
        socket.write(Buffer.concat([body, extra]));
        return closeAfterWrite(socket);
      }
      case 'drop':
      case 'short':
      case 'stall': {
        record(200);
        const after = Math.min(fault.after ?? half, body.length);
        socket.write(rawHead(200, body.length));
        socket.write(body.subarray(0, after), () => {
          if (fault.kind === 'drop') socket.destroy();
          else if (fault.kind === 'short') closeAfterWrite(socket);
          else emit({ event: 'stalled', conn, path, bytes: after });
        });
        return;
      }
      default:
        record(500);
        res.writeHead(500, { 'Content-Length': 0 });
        return res.end();
    }
  };
  if (fault?.delay_ms) setTimeout(act, fault.delay_ms);
  else act();
}

const server = https.createServer(tlsOptions(), (req, res) => answer(req, res, req.socket.conn));
server.keepAliveTimeout = 120000;
server.headersTimeout = 130000;
server.requestTimeout = 0;
server.on('secureConnection', (socket) => {
  socket.conn = nextConn++;
  sockets.add(socket);
  emit({ event: 'connection', conn: socket.conn, t: Date.now() - started });
  socket.on('close', () => sockets.delete(socket));
  socket.on('error', () => {});
});

function control(cmd) {
  if (cmd.root !== undefined) root = cmd.root;
  if (cmd.file !== undefined) {
    const { path, body, base64 } = cmd.file;
    files.set(path, base64 !== undefined ? Buffer.from(base64, 'base64') : Buffer.from(body ?? ''));
  }
  if (cmd.fault !== undefined) {
    const { path, ...fault } = cmd.fault;
    if (!faults.has(path)) faults.set(path, []);
    faults.get(path).push(fault);
  }
  if (cmd.reset) faults = new Map();
  if (cmd.reset || cmd.close_idle) {
    for (const s of sockets) s.destroy();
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

server.listen(0, '127.0.0.1', () => announce({ port: server.address().port }));
exitWhenParentGoes(() => {
  for (const s of sockets) s.destroy();
  server.close();
});
