// Stand-in game server for the server list ping, built on minecraft-protocol: its server
// answers the status request and the ping for real. Only what the status reports is scripted.
//
// Announcement: {"port":P}
// Arguments: --port=N listens on a fixed port (the demo).
// Control (stdin, one JSON object per line, each answered with {"ok":true}):
//   {"status":{"online":n,"max":n,"version":"name","raw_players":{...}}}
//       the players online, the player limit and the version name the status reports;
//       "raw_players" replaces the whole "players" member as given (e.g. negative counts).
import mc from 'minecraft-protocol';
import { announce } from '../common/ready.mjs';
import { onControl } from '../common/control.mjs';

const argValue = (name) => process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1];

let status = { online: 3, max: 20, version: '1.20.1', raw_players: null };

const server = mc.createServer({
  host: '127.0.0.1',
  port: Number(argValue('port') ?? 0),
  'online-mode': false,
  version: '1.20.1',
  motd: 'Project Quorvane stand-in',
  beforePing: (response) => {
    response.version = { ...response.version, name: status.version };
    response.players = status.raw_players ?? {
      online: status.online,
      max: status.max,
      sample: [],
    };
    return response;
  },
});

// The stand-in never lets anyone into the game itself.
server.on('login', (client) => client.end('Stand-in server'));
server.on('error', (e) => process.stderr.write(`minecraft stand-in: ${e?.message ?? e}\n`));
server.on('listening', () => announce({ port: server.socketServer.address().port }));

onControl(
  (command) => {
    if (command.status) status = { ...status, ...command.status };
    return { ok: true };
  },
  () => server.close(),
);
