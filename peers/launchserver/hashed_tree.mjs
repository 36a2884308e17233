// The hashed tree of a folder as the LaunchServer lists it in its "update" reply: entries by
// name, files with their size and SHA-1, folders with their own entries. The digest form is
// selectable, since servers in the field write it in several.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

function digestValue(bytes, form) {
  const sha1 = createHash('sha1').update(bytes).digest();
  switch (form) {
    case 'none': return undefined;
    case 'HEX': return sha1.toString('hex').toUpperCase();
    case 'base64': return sha1.toString('base64');
    case 'base64url': return sha1.toString('base64url');
    case 'array': return [...sha1];
    default: return sha1.toString('hex');
  }
}

export function hashedTree(dir, form = 'hex') {
  const map = {};
  for (const name of readdirSync(dir).sort()) {
    const full = join(dir, name);
    const st = statSync(full);
    if (st.isDirectory()) {
      map[name] = { type: 'DIR', map: hashedTree(full, form), flag: false };
    } else if (st.isFile()) {
      const entry = { type: 'FILE', size: st.size, flag: false };
      const digest = digestValue(readFileSync(full), form);
      if (digest !== undefined) entry.digest = digest;
      map[name] = entry;
    }
  }
  return map;
}
