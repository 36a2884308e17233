// The launcher's version manifest and its installers.
//
// GET /launcher-version-linux-x64.json answers the manifest as scripted:
//   {"update": {"manifest": {...}}}            the manifest as JSON (UTF-8)
//   {"update": {"manifest_text": "..."}}       any text instead (a broken manifest)
//   {"update": {"manifest_base64": "..."}}     any bytes instead
//   {"update": {"encoding": "utf8"|"utf16le"|"utf16be", "bom": true|false,
//               "content_type": "application/json; charset=...", "status": 200}}
// Installers are files served at a path with genuine ranges (206, 416):
//   {"update": {"installer": {"path": "/downloads/x.sh", "file": "/abs/path"}}}
// Faults for the next installer requests, used in order, each "times" times (default once):
//   {"update": {"faults": [{"kind": "status", "status": 503, "times": 4},
//                          {"kind": "ignore_range"}       answer 200 with the whole file
//                          {"kind": "bad_range"}          206 whose Content-Range names offset+1
//                          {"kind": "drop", "after": n}   send n body bytes, then cut the connection
//                          {"kind": "replace", "file": p} serve another file under the name]}}
// Requests for installers are kept: {"update_requests": true} answers {"requests": [...]}, each
// {"path", "range"} (range null when the request had none).
import { readFileSync } from 'node:fs';

export function addLauncherUpdateRoutes(add, state) {
  const update = {
    manifest: null,
    manifest_text: null,
    manifest_base64: null,
    encoding: 'utf8',
    bom: false,
    content_type: 'application/json',
    status: 200,
  };
  const requests = [];
  let faults = [];

  function takeFault() {
    const fault = faults[0];
    if (!fault) return null;
    fault.times = (fault.times ?? 1) - 1;
    if (fault.times <= 0) faults.shift();
    return fault;
  }

  function manifestBytes() {
    if (update.manifest_base64 !== null) return Buffer.from(update.manifest_base64, 'base64');
    const text = update.manifest_text ?? JSON.stringify(update.manifest ?? {});
    let bytes;
    if (update.encoding === 'utf16le') bytes = Buffer.from(text, 'utf16le');
    else if (update.encoding === 'utf16be') bytes = Buffer.from(text, 'utf16le').swap16();
    else bytes = Buffer.from(text, 'utf8');
    if (!update.bom) return bytes;
    const bom = { utf8: [0xef, 0xbb, 0xbf], utf16le: [0xff, 0xfe], utf16be: [0xfe, 0xff] }[update.encoding];
    return Buffer.concat([Buffer.from(bom), bytes]);
  }

  add('GET', '/launcher-version-linux-x64.json', ({ res }) => {
    const body = manifestBytes();
    res.writeHead(update.status, { 'content-type': update.content_type, 'content-length': body.length });
    res.end(body);
    return { handled: true };
  });

  function serveInstaller(file) {
    return ({ req, res, url }) => {
      const range = req.headers.range ?? null;
      requests.push({ path: url.pathname, range });
      const fault = takeFault();
      const body = readFileSync(fault?.kind === 'replace' ? fault.file : file);
      if (fault?.kind === 'status') {
        res.writeHead(fault.status, { 'content-length': 0 });
        res.end();
        return { handled: true };
      }
      if (fault?.kind === 'drop') {
        res.writeHead(200, { 'content-length': body.length });
        res.write(body.subarray(0, fault.after ?? Math.floor(body.length / 2)), () => req.socket.destroy());
        return { handled: true };
      }
      const m = fault?.kind !== 'ignore_range' && range && /^bytes=(\d+)-$/.exec(range);
      if (m) {
        const from = Number(m[1]);
        if (from >= body.length) {
          res.writeHead(416, { 'content-range': `bytes */${body.length}`, 'content-length': 0 });
          res.end();
          return { handled: true };
        }
        const part = body.subarray(from);
        const named = fault?.kind === 'bad_range' ? from + 1 : from;
        res.writeHead(206, {
          'content-range': `bytes ${named}-${body.length - 1}/${body.length}`,
          'content-length': part.length,
          'content-type': 'application/octet-stream',
        });
        res.end(part);
        return { handled: true };
      }
      res.writeHead(200, { 'content-length': body.length, 'content-type': 'application/octet-stream' });
      res.end(body);
      return { handled: true };
    };
  }

  state.controls.push((cmd) => {
    if (cmd.update_requests) return { requests: requests.splice(0) };
    if (!cmd.update) return null;
    const { installer, faults: newFaults, ...rest } = cmd.update;
    if ('manifest' in rest) {
      update.manifest_text = null;
      update.manifest_base64 = null;
    }
    Object.assign(update, rest);
    if (newFaults) faults = newFaults.map((f) => ({ ...f }));
    if (installer) add('GET', installer.path, serveInstaller(installer.file));
    return null;
  });
}
