// Stand-in DNS-over-HTTPS JSON resolver over HTTPS on 127.0.0.1 (any path: "/dns-query" and
// "/resolve" alike). Announces {"port"}. By default it knows no name (no "Answer").
//
// Control commands (answered with {"ok":true}):
//   {"answer": {...}, "name": "<host>"}   how to answer queries for <host> (or for every name
//                                         when "name" is left out); the answer is one of
//     {"addresses": ["127.0.0.1", ...]}   type-1 records
//     {"status": n, "body": <JSON>}       this JSON as it is
//     {"status": n, "raw": "<text>"}      this text as it is (garbage)
//     {"hang": true}                      never answer
//   {"record": true|false}                print {"query": {path, name, type, accept}} per query
import https from 'node:https';
import { tlsOptions } from '../common/tls.mjs';
import { announce } from '../common/ready.mjs';
import { onControl } from '../common/control.mjs';

const answers = new Map(); // name ('*' = any) -> answer
let record = false;
const sockets = new Set();

const server = https.createServer(tlsOptions(), (req, res) => {
  const url = new URL(req.url, 'https://resolver.invalid');
  const name = url.searchParams.get('name') ?? '';
  if (record) {
    process.stdout.write(JSON.stringify({
      query: {
        path: url.pathname,
        search: url.search,
        name,
        type: url.searchParams.get('type'),
        accept: req.headers.accept ?? null,
        has_authorization: req.headers.authorization !== undefined,
      },
    }) + '\n');
  }
  const answer = answers.get(name) ?? answers.get('*');
  if (answer?.hang) return;
  res.setHeader('content-type', 'application/dns-json');
  if (!answer) {
    res.writeHead(200);
    return res.end(JSON.stringify({ Status: 3, Question: [{ name, type: 1 }] }));
  }
  if (answer.addresses) {
    res.writeHead(200);
    return res.end(JSON.stringify({
      Status: 0,
      Question: [{ name, type: 1 }],
      Answer: answer.addresses.map((data) => ({ name, type: 1, TTL: 60, data })),
    }));
  }
  res.writeHead(answer.status ?? 200);
  res.end(answer.raw !== undefined ? answer.raw : JSON.stringify(answer.body ?? {}));
});
server.on('connection', (s) => {
  sockets.add(s);
  s.on('close', () => sockets.delete(s));
});

onControl((cmd) => {
  if (cmd.answer) answers.set(cmd.name ?? '*', cmd.answer);
  if (cmd.record !== undefined) record = !!cmd.record;
}, () => {
  for (const s of sockets) s.destroy();
  server.close();
});

server.listen(0, '127.0.0.1', () => announce({ port: server.address().port }));
