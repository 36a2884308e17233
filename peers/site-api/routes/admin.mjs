// The administration API: the bearer token must belong to a live session of an administrator
// ("unauthorized" without one, "forbidden" for other players; /api/admin/me answers everyone).
const bad = (status, error) => ({ status, body: { error } });
const ok = (body) => ({ status: 200, body });
const intParam = (url, key) => {
  const v = url.searchParams.get(key);
  return v === null ? null : Number.parseInt(v, 10);
};

export function addAdminRoutes(add, { store }) {
  const bearer = (auth) => (auth?.startsWith('Bearer ') ? auth.slice('Bearer '.length) : null);
  // Wraps a handler that needs an administrator; it also gets {me}.
  const admin = (handler) => (ctx) => {
    const signed = store.userOfToken(bearer(ctx.auth));
    if (!signed) return bad(401, 'unauthorized');
    if (!signed.user.is_admin) return bad(403, 'forbidden');
    return handler({ ...ctx, me: signed.user });
  };
  const id = (params) => Number.parseInt(params.id, 10);

  add('GET', '/api/admin/me', ({ auth }) => {
    const signed = store.userOfToken(bearer(auth));
    if (!signed) return bad(401, 'unauthorized');
    return ok({ is_admin: signed.user.is_admin, username: signed.user.username });
  });

  add('GET', '/api/admin/stats', admin(() => ok(store.stats())));

  add('GET', '/api/admin/users', admin(({ url }) => {
    const search = (url.searchParams.get('search') ?? '').toLowerCase();
    const page = intParam(url, 'page');
    const found = store.data.users.filter(
      (u) => !search || u.username.toLowerCase().includes(search) || u.email.includes(search),
    );
    return ok({ items: store.page(found, page).map(store.userRow), page: page ?? 1, total: found.length });
  }));

  add('PATCH', '/api/admin/users/:id', admin(({ params, json, me }) => {
    const user = store.userById(id(params));
    if (!user) return bad(404, 'user_not_found');
    const flags = ['email_verified', 'is_admin', 'is_banned'];
    if (!json || flags.some((k) => json[k] !== null && json[k] !== undefined && typeof json[k] !== 'boolean')) {
      return bad(400, 'invalid_request');
    }
    if (user.id === me.id && json.is_admin === false) return bad(400, 'cannot_remove_own_admin');
    for (const k of flags) if (typeof json[k] === 'boolean') user[k] = json[k];
    if (json.email_verified === true) user.email_status = 'delivered';
    // A banned player is signed out everywhere.
    if (json.is_banned === true) store.revokeSessions(user.id);
    return ok(store.userRow(user));
  }));

  add('DELETE', '/api/admin/users/:id', admin(({ params, me }) => {
    if (id(params) === me.id) return bad(400, 'cannot_delete_self');
    if (!store.deleteUser(id(params))) return bad(404, 'user_not_found');
    return ok({ ok: true });
  }));

  add('POST', '/api/admin/users/:id/revoke-sessions', admin(({ params }) => {
    if (!store.userById(id(params))) return bad(404, 'user_not_found');
    return ok({ revoked: store.revokeSessions(id(params)) });
  }));

  add('GET', '/api/admin/users/:id/devices', admin(({ params }) => {
    if (!store.userById(id(params))) return bad(404, 'user_not_found');
    const items = store.data.devices.filter((d) => d.user_id === id(params));
    return ok({ items, suspicious: new Set(items.map((d) => d.mac_address)).size > 1 });
  }));

  add('GET', '/api/admin/sessions', admin(({ url }) => {
    const userId = intParam(url, 'user_id');
    const page = intParam(url, 'page');
    const found = store.data.sessions.filter((x) => userId === null || x.user_id === userId);
    return ok({ items: store.page(found, page).map(store.sessionRow), page: page ?? 1, total: found.length });
  }));

  add('DELETE', '/api/admin/sessions/:id', admin(({ params }) => {
    if (!store.deleteSession(id(params))) return bad(404, 'session_not_found');
    return ok({ ok: true });
  }));

  const newsFields = (json) => {
    const texts = ['tag', 'title', 'body'];
    if (!json || texts.some((k) => typeof json[k] !== 'string' || json[k].trim() === '')) return null;
    if (typeof json.is_published !== 'boolean') return null;
    return { tag: json.tag, title: json.title, body: json.body, is_published: json.is_published };
  };

  add('GET', '/api/admin/news', admin(() => ok(store.data.news)));

  add('POST', '/api/admin/news', admin(({ json }) => {
    const fields = newsFields(json);
    if (!fields) return bad(400, 'invalid_news_fields');
    return ok(store.addNews(fields));
  }));

  add('PUT', '/api/admin/news/:id', admin(({ params, json }) => {
    const item = store.data.news.find((n) => n.id === id(params));
    if (!item) return bad(404, 'news_not_found');
    const fields = newsFields(json);
    if (!fields) return bad(400, 'invalid_news_fields');
    const at = new Date().toISOString();
    if (fields.is_published && !item.is_published) item.published_at = at;
    Object.assign(item, fields, { updated_at: at });
    return ok(item);
  }));

  add('DELETE', '/api/admin/news/:id', admin(({ params }) => {
    const i = store.data.news.findIndex((n) => n.id === id(params));
    if (i < 0) return bad(404, 'news_not_found');
    store.data.news.splice(i, 1);
    return ok({ ok: true });
  }));
}
