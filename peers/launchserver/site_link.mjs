// A small HTTPS client of the site API stand-in, trusting the test CA: POSTs a JSON body and
// answers {status, body}; a site that cannot be reached answers status 0.
import https from 'node:https';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export function siteClient(base) {
  const ca = readFileSync(join(process.env.QUORVANE_TEST_CA_DIR, 'ca.pem'));
  return (path, json) =>
    new Promise((resolve) => {
      const text = JSON.stringify(json);
      const req = https.request(new URL(path, base), {
        method: 'POST',
        ca,
        headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(text) },
      });
      req.on('response', (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          let body = null;
          try {
            body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
          } catch {
            body = null;
          }
          resolve({ status: res.statusCode, body });
        });
      });
      req.on('error', () => resolve({ status: 0, body: null }));
      req.end(text);
    });
}
