// The control channel of a peer: one JSON command per line on stdin. Each command is answered
// with one JSON line on stdout so the test knows it took effect before it goes on. The peer
// exits when stdin closes (the test ended).
import { createInterface } from 'node:readline';

export function onControl(handler, cleanup = () => {}) {
  const lines = createInterface({ input: process.stdin });
  lines.on('line', (line) => {
    if (!line.trim()) return;
    let reply;
    try {
      reply = handler(JSON.parse(line)) ?? { ok: true };
    } catch (e) {
      reply = { ok: false, error: String(e?.message ?? e) };
    }
    process.stdout.write(JSON.stringify(reply) + '\n');
  });
  lines.on('close', () => {
    cleanup();
    process.exit(0);
  });
}
