// Stand-in for an HTTPS forward proxy (what `https_proxy` names): answers CONNECT with
// "HTTP/1.1 200 Connection established" and a header of its own, then relays the bytes both
// ways, so the TLS session runs end to end through the tunnel. Listens on 127.0.0.1 only and
// opens tunnels to loopback only ("localhost" and names under ".localhost" go to 127.0.0.1).
//
// Announcement: {"port":P}
//
// Control channel (stdin, one JSON object per line): "ack":V is answered {"event":"ack","ack":V},
// so a test knows every record printed before it has arrived.
//
// Records (stdout, one JSON line each):
//   {"event":"tunnel","target":"host:port","status":200|403|502}   one per CONNECT
import http from 'node:http';
import net from 'node:net';
import { createInterface } from 'node:readline';
import { announce, exitWhenParentGoes } from '../common/ready.mjs';

const emit = (record) => process.stdout.write(JSON.stringify(record) + '\n');
const sockets = new Set();

// The loopback address a CONNECT target may reach, or null.
function loopbackHost(host) {
  const name = host.toLowerCase();
  if (name === '127.0.0.1' || name === '[::1]') return name.replace(/^\[|\]$/g, '');
  if (name === 'localhost' || name.endsWith('.localhost')) return '127.0.0.1';
  return null;
}

function track(socket) {
  sockets.add(socket);
  socket.on('close', () => sockets.delete(socket));
  socket.on('error', () => socket.destroy());
}

const server = http.createServer((req, res) => {
  // Only tunnels: plain requests through the proxy are not served.
  res.writeHead(405, { 'content-length': 0 });
  res.end();
});

server.on('connect', (req, client, head) => {
  track(client);
  const target = req.url;
  const m = /^(\[[^\]]+\]|[^:]+):(\d+)$/.exec(target);
  const address = m ? loopbackHost(m[1]) : null;
  const answer = (status, reason) => {
    emit({ event: 'tunnel', target, status });
    client.end(`HTTP/1.1 ${status} ${reason}\r\ncontent-length: 0\r\n\r\n`);
  };
  if (!address) return answer(403, 'Forbidden');
  const upstream = net.connect(Number(m[2]), address);
  track(upstream);
  upstream.once('error', () => {
    if (upstream.tunnelled) client.destroy();
    else answer(502, 'Bad Gateway');
  });
  upstream.once('connect', () => {
    upstream.tunnelled = true;
    emit({ event: 'tunnel', target, status: 200 });
    client.write('HTTP/1.1 200 Connection established\r\nProxy-Agent: quorvane-stand-in\r\n\r\n');
    if (head.length) upstream.write(head);
    upstream.pipe(client);
    client.pipe(upstream);
    // A side that ends or breaks ends the other: a server that cuts the body cuts the tunnel.
    upstream.on('close', () => client.destroy());
    client.on('close', () => upstream.destroy());
  });
});

createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  try {
    const cmd = JSON.parse(line);
    if (cmd.ack !== undefined) emit({ event: 'ack', ack: cmd.ack });
  } catch (e) {
    emit({ event: 'control_error', message: String(e) });
  }
});

server.listen(0, '127.0.0.1', () => announce({ port: server.address().port }));
exitWhenParentGoes(() => {
  for (const s of sockets) s.destroy();
  server.close();
});
