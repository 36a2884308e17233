// The route table of the site API stand-in: each module adds its "METHOD /path" handlers.
// A handler gets {req, url, json, auth} and returns {status, body}.
import { addHealthRoutes } from './health.mjs';
import { addLauncherUpdateRoutes } from './launcher_update.mjs';
import { addTokenRoutes } from './token.mjs';

export function createRoutes(state) {
  const routes = new Map();
  const add = (method, path, handler) => routes.set(`${method} ${path}`, handler);
  addHealthRoutes(add, state);
  addTokenRoutes(add, state);
  addLauncherUpdateRoutes(add, state);
  return routes;
}
