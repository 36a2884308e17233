// Replays LaunchServer requests bare: reads the stand-in's request records (JSON lines on stdin,
// {"event":"request","conn":N,"raw":frame}), opens one WebSocket per recorded connection in turn
// and sends that connection's frames one after another, each after the previous reply. Prints
// the total time in milliseconds: the LaunchServer round trips of a run without the launcher's
// own work. Usage: node replay.mjs WSS_URL < records
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../../peers/package.json', import.meta.url));
const WebSocket = require('ws');
const url = process.argv[2];
const ca = process.env.QUORVANE_EXTRA_CA_FILE ? readFileSync(process.env.QUORVANE_EXTRA_CA_FILE) : undefined;

const byConn = new Map();
for (const line of readFileSync(0, 'utf8').split('\n')) {
  if (!line.trim()) continue;
  const r = JSON.parse(line);
  if (r.event !== 'request' || typeof r.raw !== 'string') continue;
  if (!byConn.has(r.conn)) byConn.set(r.conn, []);
  byConn.get(r.conn).push(r.raw);
}

function exchange(ws, frame) {
  return new Promise((resolve, reject) => {
    const sent = JSON.parse(frame);
    const onMessage = (data) => {
      const reply = JSON.parse(data.toString());
      if (sent.requestUUID && reply.requestUUID && reply.requestUUID !== sent.requestUUID) return;
      ws.off('message', onMessage);
      resolve(reply);
    };
    ws.on('message', onMessage);
    ws.once('error', reject);
    ws.send(frame);
  });
}

const start = process.hrtime.bigint();
let requests = 0;
for (const frames of byConn.values()) {
  const ws = new WebSocket(url, { ca });
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  for (const frame of frames) {
    await exchange(ws, frame);
    requests++;
  }
  ws.close();
}
const ms = Number(process.hrtime.bigint() - start) / 1e6;
console.log(`${ms.toFixed(1)} ${requests} ${byConn.size}`);
process.exit(0);
