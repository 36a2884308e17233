// Players and sessions of the stand-in LaunchServer: the sign-in methods it offers, the accounts
// it knows (the demo account "demo" / "demo" from the start), the access tokens it has issued,
// and the profiles it publishes. Used for requests that no scripted rule answers.
//
// With a site API (createAccounts({siteApi})) the players are the site's: "auth", "restore" and
// "exit" ask the site API stand-in, so an account registered there signs in here and a session
// the site revokes is no longer restored; the accounts set by control commands still work.
import { randomBytes, randomUUID } from 'node:crypto';
import { siteClient } from './site_link.mjs';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';

export const DEMO_PROFILES = [
  {
    uuid: '6a1f5e2c-3b7d-4c9e-8f10-2d4b6a8c0e13',
    title: 'Quorvane Survival',
    version: '1.20.1',
    dir: 'survival',
    assetDir: 'assets',
    assetIndex: '5',
    recommendJavaVersion: 17,
    // The stand-in game (peers/standin-game), which scripts/demo-peers.sh puts in the client
    // folder under both names.
    mainClass: 'com.quorvane.standin.StandInGame',
    classPath: ['minecraft.jar', 'libraries/cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar'],
    // The demo's stand-in game server (scripts/demo-peers.sh) answers the server list ping here.
    servers: [{ name: 'Quorvane', host: '127.0.0.1', port: 47522 }],
  },
];

const hex = (n) => randomBytes(n).toString('hex');

// `stateFile` (optional) keeps the issued tokens across restarts of the stand-in, as a real
// server keeps its sessions: read at the start, written (mode 0600, by rename) on every change.
function loadTokens(stateFile) {
  if (!stateFile) return new Map();
  try {
    const saved = JSON.parse(readFileSync(stateFile, 'utf8'));
    return new Map(Object.entries(saved.tokens ?? {}).filter(([, login]) => typeof login === 'string'));
  } catch {
    return new Map();
  }
}

export function createAccounts({ siteApi, stateFile } = {}) {
  const site = siteApi ? siteClient(siteApi) : null;
  const state = {
    methods: [{ name: 'std', displayName: 'Password' }],
    // With a site API the demo account is the site's.
    accounts: new Map(site ? [] : [['demo', { password: 'demo', username: 'demo', uuid: '0d6e0f4c-5a3b-4e2f-9c1d-7b8a6f5e4d3c' }]]),
    tokens: loadTokens(stateFile), // access token -> login
    byConn: new Map(), // connection -> access token signed in on it
    expire: 3600,
    profiles: [],
  };

  const saveTokens = () => {
    if (!stateFile) return;
    const next = `${stateFile}.tmp`;
    writeFileSync(next, JSON.stringify({ tokens: Object.fromEntries(state.tokens) }), { mode: 0o600 });
    renameSync(next, stateFile);
  };

  const identity = (login) => {
    const a = state.accounts.get(login);
    return { username: a.username, uuid: a.uuid };
  };
  const pair = (accessToken) => ({ accessToken, refreshToken: hex(16), expire: state.expire });

  return {
    // Control commands: {"auth_methods":[...]}, {"account":{login,password,username,uuid}},
    // {"revoke":token|"all"}, {"token_expire":N}, {"profiles":[...]}. True when one was taken.
    control(cmd) {
      let taken = false;
      if (cmd.auth_methods !== undefined) { state.methods = cmd.auth_methods; taken = true; }
      if (cmd.account !== undefined) {
        const { login, password, username = login, uuid = randomUUID() } = cmd.account;
        state.accounts.set(login, { password, username, uuid });
        taken = true;
      }
      if (cmd.revoke !== undefined) {
        if (cmd.revoke === 'all') state.tokens.clear();
        else state.tokens.delete(cmd.revoke);
        saveTokens();
        taken = true;
      }
      if (cmd.token_expire !== undefined) { state.expire = cmd.token_expire; taken = true; }
      if (cmd.profiles !== undefined) { state.profiles = cmd.profiles; taken = true; }
      return taken;
    },

    // The reply, or a promise of it when the site API decides.
    reply(type, req, conn) {
      if (site && (type === 'auth' || type === 'restore' || type === 'exit')) {
        const local =
          type === 'auth' ? state.accounts.has(req.login)
            : type === 'restore' ? state.tokens.has(req.accessToken)
              : state.tokens.has(state.byConn.get(conn));
        if (!local) return this.siteReply(type, req, conn);
      }
      switch (type) {
        case 'getAvailabilityAuth':
          return { type, list: state.methods };
        case 'auth': {
          if (!state.methods.some((m) => m.name === req.auth_id)) {
            return { type: 'error', error: 'auth.methodnotfound' };
          }
          const account = state.accounts.get(req.login);
          if (!account) return { type: 'error', error: 'auth.usernotfound' };
          if (req.password?.password !== account.password) {
            return { type: 'error', error: 'auth.wrongpassword' };
          }
          const accessToken = hex(16);
          state.tokens.set(accessToken, req.login);
          saveTokens();
          state.byConn.set(conn, accessToken);
          return { type, playerProfile: identity(req.login), accessToken, oauth: pair(accessToken) };
        }
        case 'restore': {
          const login = state.tokens.get(req.accessToken);
          if (login === undefined) return { type: 'error', error: 'auth.expiredtoken: Token expired' };
          state.byConn.set(conn, req.accessToken);
          return {
            type,
            userInfo: { playerProfile: identity(login), accessToken: req.accessToken, oauth: pair(req.accessToken) },
          };
        }
        case 'exit': {
          const token = state.byConn.get(conn);
          if (token !== undefined) {
            state.tokens.delete(token);
            saveTokens();
          }
          state.byConn.delete(conn);
          return { type };
        }
        case 'profiles':
          return { type, profiles: state.profiles };
        default:
          return null;
      }
    },

    async siteReply(type, req, conn) {
      if (type === 'auth') {
        if (!state.methods.some((m) => m.name === req.auth_id)) {
          return { type: 'error', error: 'auth.methodnotfound' };
        }
        const { status, body } = await site('/api/launchserver/auth', { login: req.login, password: req.password?.password });
        if (status !== 200) return { type: 'error', error: body?.error ?? `auth.failed: HTTP ${status}` };
        state.byConn.set(conn, body.access_token);
        return {
          type,
          playerProfile: { username: body.username, uuid: body.uuid },
          accessToken: body.access_token,
          oauth: { accessToken: body.access_token, refreshToken: body.refresh_token, expire: body.expire },
        };
      }
      if (type === 'restore') {
        const { status, body } = await site('/api/launchserver/restore', { access_token: req.accessToken });
        if (status !== 200) return { type: 'error', error: body?.error ?? 'auth.expiredtoken: Token expired' };
        state.byConn.set(conn, req.accessToken);
        const profile = { username: body.username, uuid: body.uuid };
        return { type, userInfo: { playerProfile: profile, accessToken: req.accessToken, oauth: pair(req.accessToken) } };
      }
      const token = state.byConn.get(conn);
      state.byConn.delete(conn);
      if (token !== undefined) await site('/api/launchserver/exit', { access_token: token });
      return { type };
    },

    // The signed-in tokens, for tests that check what the server still honours.
    liveTokens: () => state.tokens.size,
    closed(conn) { state.byConn.delete(conn); },
  };
}
