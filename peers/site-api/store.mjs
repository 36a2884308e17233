// The site API stand-in's in-memory store: users (with their passwords and e-mail verification
// state), sessions, known devices, news, registrations and password-reset requests. The demo
// seed holds the demo account ("demo" / "demo", an administrator, the same player the
// LaunchServer stand-in signs in) beside a few players and news items. With a file (the demo)
// the store is read from it at start and written back after every change, so accounts and
// sessions outlive a restart.
import { randomBytes, randomUUID } from 'node:crypto';
import { existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';

export const DEMO_UUID = '0d6e0f4c-5a3b-4e2f-9c1d-7b8a6f5e4d3c';
export const PAGE_SIZE = 50;
const RESEND_LIMIT = 3;
const RESET_LIMIT = 3;
const TOKEN_LIFETIME_S = 3600;

const hex = (n) => randomBytes(n).toString('hex');
const now = () => new Date().toISOString();
const later = (seconds) => new Date(Date.now() + seconds * 1000).toISOString();
const same = (a, b) => String(a ?? '').toLowerCase() === String(b ?? '').toLowerCase();

export function createStore({ file } = {}) {
  let s;
  const nextId = (kind) => ++s.ids[kind];

  function reset(seed) {
    s = {
      ids: { user: 0, session: 0, device: 0, news: 0 },
      users: [],
      sessions: [],
      devices: [],
      news: [],
      registrations: [],
      resets: [],
    };
    if (seed !== 'demo') return;
    addUser({ username: 'demo', email: 'demo@quorvane.localhost', password: 'demo', email_verified: true, is_admin: true, uuid: DEMO_UUID });
    const steve = addUser({ username: 'steve', email: 'steve@quorvane.localhost', password: 'steve-pass-1', email_verified: true });
    addUser({ username: 'alex', email: 'alex@quorvane.localhost', password: 'alex-pass-1', email_status: 'delivered' });
    addSession({ user_id: steve.id, mac_address: '3C:52:82:1A:7E:01', ip_address: '203.0.113.7', server_id: 'survival' });
    addSession({ user_id: steve.id, mac_address: '3C:52:82:1A:7E:02', ip_address: '203.0.113.8' });
    addNews({ tag: 'Обновление', title: 'Сезон 3 открыт', body: 'Новая карта, новые биомы и ярмарка на спавне.', is_published: true });
    addNews({ tag: 'Ивент', title: 'Строительный конкурс', body: 'Покажите лучшую постройку до конца месяца.', is_published: true });
    addNews({ tag: 'Черновик', title: 'Планы на зиму', body: 'Текст ещё пишется.', is_published: false });
  }

  function addUser({ username, email, password = '', email_verified = false, is_admin = false, is_banned = false, uuid = randomUUID(), email_status = 'accepted' }) {
    const user = {
      id: nextId('user'), username, email: String(email).toLowerCase(), password, email_verified, is_admin, is_banned,
      created_at: now(), uuid, email_status: email_verified ? 'delivered' : email_status, email_provider: 'stand-in-mail', resends: 0,
    };
    s.users.push(user);
    return user;
  }

  function addSession({ user_id, access_token = hex(16), refresh_token = hex(16), server_id = null, mac_address = null, ip_address = '127.0.0.1', lifetime = TOKEN_LIFETIME_S }) {
    const session = { id: nextId('session'), user_id, access_token, refresh_token, server_id, expire_at: later(lifetime), mac_address, ip_address };
    s.sessions.push(session);
    return session;
  }

  function addNews({ tag, title, body, is_published }) {
    const at = now();
    const item = { id: nextId('news'), tag, title, body, published_at: at, is_published: !!is_published, created_at: at, updated_at: at };
    s.news.push(item);
    return item;
  }

  const userById = (id) => s.users.find((u) => u.id === id);
  const userRow = (u) => ({
    id: u.id, username: u.username, email: u.email, email_verified: u.email_verified,
    is_admin: u.is_admin, is_banned: u.is_banned, created_at: u.created_at,
  });
  const sessionRow = (x) => ({
    id: x.id, user_id: x.user_id, username: userById(x.user_id)?.username ?? '', access_token: x.access_token,
    server_id: x.server_id, expire_at: x.expire_at, mac_address: x.mac_address, ip_address: x.ip_address,
  });
  const live = (x) => Date.parse(x.expire_at) > Date.now();

  if (file && existsSync(file)) s = JSON.parse(readFileSync(file, 'utf8'));
  else reset('demo');

  return {
    reset,
    persist() {
      if (!file) return;
      writeFileSync(`${file}.tmp`, JSON.stringify(s));
      renameSync(`${file}.tmp`, file);
    },
    addUser,
    addSession,
    addNews,
    userRow,
    sessionRow,
    get data() { return s; },

    findUser: (who) => s.users.find((u) => same(u.username, who) || same(u.email, who)),
    userByName: (name) => s.users.find((u) => same(u.username, name)),
    userByEmail: (email) => s.users.find((u) => same(u.email, email)),
    userById,
    // The signed-in user of a bearer token, when its session is alive and the user not banned.
    userOfToken(token) {
      const session = s.sessions.find((x) => x.access_token === token && live(x));
      const user = session && userById(session.user_id);
      return user && !user.is_banned ? { user, session } : null;
    },
    sessionByRefresh: (token) => s.sessions.find((x) => x.refresh_token === token && live(x)),
    revokeSessions(userId) {
      const before = s.sessions.length;
      s.sessions = s.sessions.filter((x) => x.user_id !== userId);
      return before - s.sessions.length;
    },
    deleteSession(id) {
      const i = s.sessions.findIndex((x) => x.id === id);
      if (i < 0) return false;
      s.sessions.splice(i, 1);
      return true;
    },
    deleteUser(id) {
      const i = s.users.findIndex((u) => u.id === id);
      if (i < 0) return false;
      s.users.splice(i, 1);
      s.sessions = s.sessions.filter((x) => x.user_id !== id);
      s.devices = s.devices.filter((d) => d.user_id !== id);
      return true;
    },
    seeDevice(userId, mac) {
      const at = now();
      const known = s.devices.find((d) => d.user_id === userId && d.mac_address === mac);
      if (known) known.last_seen = at;
      else s.devices.push({ id: nextId('device'), user_id: userId, mac_address: mac, first_seen: at, last_seen: at });
    },
    stats: () => ({
      users_total: s.users.length,
      users_verified: s.users.filter((u) => u.email_verified).length,
      sessions_active: s.sessions.filter(live).length,
      registrations_24h: s.registrations.filter((r) => Date.now() - Date.parse(r.at) < 86400000).length,
    }),
    page(list, page) {
      const n = Number.isInteger(page) && page > 0 ? page : 1;
      return list.slice((n - 1) * PAGE_SIZE, n * PAGE_SIZE);
    },
    canResend: (user) => user.resends < RESEND_LIMIT,
    canReset: (email) => s.resets.filter((r) => same(r.email, email)).length < RESET_LIMIT,

    // Control commands of the test or the demo; the answer's members join the {"ok":true} reply.
    control(cmd) {
      if (cmd.store !== undefined) reset(cmd.store);
      if (cmd.add_user !== undefined) return { user: userRow(addUser(cmd.add_user)) };
      if (cmd.add_session !== undefined) {
        const { username, ...rest } = cmd.add_session;
        const user = s.users.find((u) => same(u.username, username));
        if (!user) throw new Error(`no user ${username}`);
        return { session: sessionRow(addSession({ user_id: user.id, ...rest })) };
      }
      if (cmd.add_news !== undefined) return { news: addNews(cmd.add_news) };
      if (cmd.verify !== undefined) {
        const user = s.users.find((u) => same(u.username, cmd.verify) || same(u.email, cmd.verify));
        if (!user) throw new Error(`no user ${cmd.verify}`);
        user.email_verified = true;
        user.email_status = 'delivered';
      }
      if (cmd.email_status !== undefined) {
        const user = s.users.find((u) => same(u.username, cmd.email_status.who) || same(u.email, cmd.email_status.who));
        if (!user) throw new Error(`no user ${cmd.email_status.who}`);
        user.email_status = cmd.email_status.status;
      }
      if (cmd.dump) {
        return {
          store: {
            users: s.users.map((u) => ({ ...userRow(u), email_status: u.email_status })),
            sessions: s.sessions.map(sessionRow),
            devices: s.devices,
            news: s.news,
            registrations: s.registrations,
            resets: s.resets,
          },
        };
      }
      return null;
    },
  };
}
