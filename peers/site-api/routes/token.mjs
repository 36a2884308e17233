// OAuth token refresh: the launcher's bearer token authorises the call; the refresh token in
// the body is traded for a new pair.
import { randomBytes } from 'node:crypto';

export function addTokenRoutes(add, state) {
  add('POST', '/gravit/refreshtoken', ({ json, auth }) => {
    if (!state.bearer || auth !== `Bearer ${state.bearer}`) {
      return { status: 401, body: { error: 'unauthorized' } };
    }
    if (!json || typeof json.refreshToken !== 'string' || json.refreshToken === '') {
      return { status: 400, body: { error: 'invalid_request' } };
    }
    return {
      status: 200,
      body: {
        accessToken: randomBytes(16).toString('hex'),
        refreshToken: randomBytes(16).toString('hex'),
        expire: 3600,
      },
    };
  });
}
