// The smallest peer: a WSS echo on a free loopback port. Used to check the peer plumbing itself.
import https from 'node:https';
import { WebSocketServer } from 'ws';
import { tlsOptions } from '../common/tls.mjs';
import { announce, exitWhenParentGoes } from '../common/ready.mjs';

const server = https.createServer(tlsOptions());
const wss = new WebSocketServer({ server });
wss.on('connection', (ws) => ws.on('message', (data, isBinary) => ws.send(data, { binary: isBinary })));
server.listen(0, '127.0.0.1', () => announce({ port: server.address().port }));
exitWhenParentGoes(() => server.close());
