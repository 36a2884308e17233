// The accounts side of the stand-in LaunchServer (started with --site-api): it signs players in,
// restores and ends their sessions here, so both stand-ins share one set of users and tokens,
// as a LaunchServer whose accounts live in the site's database would. The launcher itself never
// calls these routes.
export function addLaunchServerRoutes(add, { store }) {
  const refused = (status, error) => ({ status, body: { error } });

  add('POST', '/api/launchserver/auth', ({ json, req }) => {
    const user = store.userByName(json?.login ?? '');
    if (!user) return refused(404, 'auth.usernotfound');
    if (user.password !== json?.password) return refused(403, 'auth.wrongpassword');
    if (user.is_banned) return refused(403, 'auth.banned');
    if (!user.email_verified) return refused(403, 'auth.emailnotverified');
    const session = store.addSession({ user_id: user.id, ip_address: req.socket.remoteAddress });
    return {
      status: 200,
      body: { username: user.username, uuid: user.uuid, access_token: session.access_token, refresh_token: session.refresh_token, expire: 3600 },
    };
  });

  add('POST', '/api/launchserver/restore', ({ json }) => {
    const signed = store.userOfToken(json?.access_token);
    if (!signed) return refused(401, 'auth.expiredtoken: Token expired');
    return { status: 200, body: { username: signed.user.username, uuid: signed.user.uuid } };
  });

  add('POST', '/api/launchserver/exit', ({ json }) => {
    const signed = store.userOfToken(json?.access_token);
    if (signed) store.deleteSession(signed.session.id);
    return { status: 200, body: { ok: true } };
  });
}
