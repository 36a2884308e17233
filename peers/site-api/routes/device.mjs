// The launcher's device report: the session's MAC address, and the user's known devices.
const MAC = /^([0-9A-F]{2}:){5}[0-9A-F]{2}$/;

export function addDeviceRoutes(add, { store }) {
  add('POST', '/api/session/device', ({ json }) => {
    if (typeof json?.access_token !== 'string' || typeof json?.mac_address !== 'string' || !MAC.test(json.mac_address)) {
      return { status: 400, body: { error: 'invalid_request' } };
    }
    const signed = store.userOfToken(json.access_token);
    if (!signed) return { status: 401, body: { error: 'unauthorized' } };
    signed.session.mac_address = json.mac_address;
    store.seeDevice(signed.user.id, json.mac_address);
    return { status: 200, body: { ok: true } };
  });
}
