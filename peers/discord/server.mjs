// Stand-in for the local Discord client's IPC endpoint: a Unix socket at the path given with
// --socket=PATH (tests put it in a temporary runtime folder as "discord-ipc-0").
//
// Announcement: {"socket":PATH}
// Control (stdin, one JSON object per line, each answered with {"ok":true}):
//   {"mode":m}  how later frames are answered:
//     "normal"      READY after the handshake, the activity echoed after SET_ACTIVITY
//     "no_buttons"  as normal, but an activity with buttons is refused with an ERROR event
//     "refuse"      every SET_ACTIVITY is refused with an ERROR event
//     "silent"      nothing is ever answered
//     "oversized"   READY, then a reply header announcing 4 GiB - 1 bytes (and 3 bytes of it)
// Records (stdout, one JSON line each):
//   {"event":"connection","conn":N}   {"event":"closed","conn":N}
//   {"event":"frame","conn":N,"op":o,"payload":{...}}
import net from 'node:net';
import { rmSync } from 'node:fs';
import { announce } from '../common/ready.mjs';
import { onControl } from '../common/control.mjs';

const socketPath = process.argv.find((a) => a.startsWith('--socket='))?.slice('--socket='.length);
if (!socketPath) throw new Error('--socket=PATH is required');

let mode = 'normal';
let nextConn = 1;
const sockets = new Set();
const emit = (record) => process.stdout.write(JSON.stringify(record) + '\n');

function frame(op, payload) {
  const body = Buffer.from(JSON.stringify(payload));
  const header = Buffer.alloc(8);
  header.writeUInt32LE(op, 0);
  header.writeUInt32LE(body.length, 4);
  return Buffer.concat([header, body]);
}

function reply(socket, op, payload) {
  if (mode === 'silent') return;
  if (op === 0) {
    socket.write(frame(1, { cmd: 'DISPATCH', evt: 'READY', data: { v: 1, user: { username: 'stand-in' } } }));
    return;
  }
  if (op !== 1 || payload?.cmd !== 'SET_ACTIVITY') return;
  const activity = payload.args?.activity;
  const refuse = mode === 'refuse' || (mode === 'no_buttons' && activity?.buttons);
  if (mode === 'oversized') {
    const header = Buffer.alloc(8);
    header.writeUInt32LE(1, 0);
    header.writeUInt32LE(0xffffffff, 4);
    socket.write(Buffer.concat([header, Buffer.from('{"a')]));
  } else if (refuse) {
    socket.write(frame(1, {
      cmd: 'SET_ACTIVITY', evt: 'ERROR', nonce: payload.nonce,
      data: { code: 4000, message: `stand-in refuses (${mode})` },
    }));
  } else {
    socket.write(frame(1, { cmd: 'SET_ACTIVITY', evt: null, nonce: payload.nonce, data: activity }));
  }
}

const server = net.createServer((socket) => {
  const conn = nextConn++;
  sockets.add(socket);
  emit({ event: 'connection', conn });
  let buffer = Buffer.alloc(0);
  socket.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    while (buffer.length >= 8) {
      const op = buffer.readUInt32LE(0);
      const length = buffer.readUInt32LE(4);
      if (buffer.length < 8 + length) break;
      const text = buffer.subarray(8, 8 + length).toString('utf8');
      buffer = buffer.subarray(8 + length);
      let payload = null;
      try { payload = JSON.parse(text); } catch { payload = { unparsed: text }; }
      emit({ event: 'frame', conn, op, payload });
      reply(socket, op, payload);
    }
  });
  socket.on('error', () => {});
  socket.on('close', () => {
    sockets.delete(socket);
    emit({ event: 'closed', conn });
  });
});

rmSync(socketPath, { force: true });
server.listen(socketPath, () => announce({ socket: socketPath }));

onControl(
  (command) => {
    if (command.mode) mode = command.mode;
    return { ok: true };
  },
  () => {
    for (const s of sockets) s.destroy();
    server.close();
    rmSync(socketPath, { force: true });
  },
);
