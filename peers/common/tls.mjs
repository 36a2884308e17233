// TLS material for the stand-in servers: the throw-away test CA made by scripts/make-test-ca.sh.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export function tlsOptions() {
  const dir = process.env.QUORVANE_TEST_CA_DIR;
  if (!dir) throw new Error('QUORVANE_TEST_CA_DIR is not set');
  return {
    key: readFileSync(join(dir, 'server.key')),
    cert: readFileSync(join(dir, 'server.pem')),
  };
}
