export function addHealthRoutes(add) {
  add('GET', '/health', () => ({ status: 200, body: { ok: true } }));
}
