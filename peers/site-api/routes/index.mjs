// The route table of the site API stand-in: each module adds its "METHOD /path" handlers; a
// path segment ":name" matches any one segment and reaches the handler as params.name.
// A handler gets {req, url, json, auth, params} and returns {status, body}.
import { addAccountRoutes } from './account.mjs';
import { addAdminRoutes } from './admin.mjs';
import { addDeviceRoutes } from './device.mjs';
import { addHealthRoutes } from './health.mjs';
import { addLaunchServerRoutes } from './launchserver.mjs';
import { addLauncherUpdateRoutes } from './launcher_update.mjs';
import { addNewsRoutes } from './news.mjs';
import { addTokenRoutes } from './token.mjs';

export function createRoutes(state) {
  const exact = new Map();
  const patterns = [];
  const add = (method, path, handler) => {
    if (!path.includes('/:')) return exact.set(`${method} ${path}`, handler);
    const names = [];
    const source = path.replace(/:([a-z_]+)/g, (_, name) => {
      names.push(name);
      return '([^/]+)';
    });
    patterns.push({ method, regex: new RegExp(`^${source}$`), names, handler });
  };
  addHealthRoutes(add, state);
  addTokenRoutes(add, state);
  addLauncherUpdateRoutes(add, state);
  addAccountRoutes(add, state);
  addAdminRoutes(add, state);
  addNewsRoutes(add, state);
  addDeviceRoutes(add, state);
  addLaunchServerRoutes(add, state);

  return {
    // The handler of a request and the values of its path's named segments, or null.
    match(method, path) {
      const handler = exact.get(`${method} ${path}`);
      if (handler) return { handler, params: {} };
      for (const p of patterns) {
        const m = p.method === method && p.regex.exec(path);
        if (m) return { handler: p.handler, params: Object.fromEntries(p.names.map((n, i) => [n, decodeURIComponent(m[i + 1])])) };
      }
      return null;
    },
  };
}
