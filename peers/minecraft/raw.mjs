// A bare TCP stand-in for status replies a real server never sends. After the first bytes of a
// connection (the handshake and status request) it answers as the current mode says.
//
// Announcement: {"port":P}
// Control (stdin, one JSON object per line, each answered with {"ok":true}):
//   {"mode":"no_pong"}      a valid status response, then nothing more (the ping is unanswered)
//   {"mode":"raw","hex":h}  the bytes h as they are, then nothing more
//   {"mode":"stall"}        nothing at all
//   {"count":true}          answered {"ok":true,"connections":n}: connections accepted so far
import net from 'node:net';
import { announce } from '../common/ready.mjs';
import { onControl } from '../common/control.mjs';

let mode = { mode: 'stall' };
let connections = 0;
const sockets = new Set();

const varint = (n) => {
  const out = [];
  do {
    let b = n & 0x7f;
    n >>>= 7;
    if (n !== 0) b |= 0x80;
    out.push(b);
  } while (n !== 0);
  return Buffer.from(out);
};

function statusFrame() {
  const json = Buffer.from(JSON.stringify({
    version: { name: 'raw-1.0', protocol: 760 },
    players: { online: 7, max: 50 },
    description: { text: 'raw' },
  }));
  const body = Buffer.concat([varint(0), varint(json.length), json]);
  return Buffer.concat([varint(body.length), body]);
}

const server = net.createServer((socket) => {
  sockets.add(socket);
  connections += 1;
  socket.on('close', () => sockets.delete(socket));
  socket.on('error', () => {});
  const current = mode;
  socket.once('data', () => {
    if (current.mode === 'no_pong') socket.write(statusFrame());
    else if (current.mode === 'raw') socket.write(Buffer.from(current.hex, 'hex'));
  });
});

server.listen(0, '127.0.0.1', () => announce({ port: server.address().port }));

onControl(
  (command) => {
    if (command.mode) mode = command;
    if (command.count) return { ok: true, connections };
    return { ok: true };
  },
  () => {
    for (const s of sockets) s.destroy();
    server.close();
  },
);
