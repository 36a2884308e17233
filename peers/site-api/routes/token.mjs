// OAuth token refresh: the launcher's bearer token authorises the call; the refresh token in
// the body is traded for a new pair. A refresh token of a stored session renews that session's
// tokens, so the signed-in player stays known to the other routes.
import { randomBytes } from 'node:crypto';

export function addTokenRoutes(add, state) {
  add('POST', '/gravit/refreshtoken', ({ json, auth }) => {
    if (!state.bearer || auth !== `Bearer ${state.bearer}`) {
      return { status: 401, body: { error: 'unauthorized' } };
    }
    if (!json || typeof json.refreshToken !== 'string' || json.refreshToken === '') {
      return { status: 400, body: { error: 'invalid_request' } };
    }
    const pair = {
      accessToken: randomBytes(16).toString('hex'),
      refreshToken: randomBytes(16).toString('hex'),
      expire: 3600,
    };
    const session = state.store?.sessionByRefresh(json.refreshToken);
    if (session) {
      session.access_token = pair.accessToken;
      session.refresh_token = pair.refreshToken;
      session.expire_at = new Date(Date.now() + pair.expire * 1000).toISOString();
    }
    return { status: 200, body: pair };
  });
}
