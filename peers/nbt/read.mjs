// Reads an NBT file with prismarine-nbt and prints what it holds as one JSON line:
//   {"ok":true,"value":{...simplified...}}   or   {"ok":false,"error":text}
// prismarine-nbt decodes strings as plain UTF-8, while the game writes and reads Java's
// modified UTF-8 (NUL as C0 80, characters above U+FFFF as surrogate pairs). So the file is
// parsed twice: once as the library ships (the structure must read), and once with its string
// type keeping the raw bytes, which are then decoded as the game decodes them.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const nbt = require('prismarine-nbt');
const { ProtoDefCompiler } = require('protodef').Compiler;

function decodeModifiedUtf8(latin1) {
  const b = Buffer.from(latin1, 'latin1');
  const units = [];
  for (let i = 0; i < b.length;) {
    const x = b[i];
    if (x < 0x80) { units.push(x); i += 1; }
    else if ((x & 0xe0) === 0xc0 && i + 1 < b.length) {
      units.push(((x & 0x1f) << 6) | (b[i + 1] & 0x3f)); i += 2;
    } else if ((x & 0xf0) === 0xe0 && i + 2 < b.length) {
      units.push(((x & 0x0f) << 12) | ((b[i + 1] & 0x3f) << 6) | (b[i + 2] & 0x3f)); i += 3;
    } else throw new Error(`malformed modified UTF-8 at byte ${i}`);
  }
  let out = '';
  for (let i = 0; i < units.length; i += 4096) out += String.fromCharCode(...units.slice(i, i + 4096));
  return out;
}

function rawStringProto() {
  // The library's own set-up for the big-endian form, with the string type defined first (the
  // compiler keeps the first definition of a type).
  const compiler = new ProtoDefCompiler();
  compiler.addTypes(require('prismarine-nbt/compiler-compound'));
  compiler.addTypes(require('prismarine-nbt/compiler-tagname'));
  compiler.addTypes(require('prismarine-nbt/optional').compiler);
  compiler.addTypesToCompile({ shortString: ['pstring', { countType: 'u16', encoding: 'latin1' }] });
  compiler.addTypesToCompile(require('prismarine-nbt/nbt.json'));
  return compiler.compileProtoDefSync();
}

function decodeStrings(tag) {
  if (tag === null || typeof tag !== 'object') return tag;
  if (tag.type === 'string') return { ...tag, value: decodeModifiedUtf8(tag.value) };
  if (tag.type === 'compound') {
    const value = {};
    for (const [k, v] of Object.entries(tag.value)) value[decodeModifiedUtf8(k)] = decodeStrings(v);
    return { ...tag, value };
  }
  if (tag.type === 'list') {
    const inner = tag.value;
    if (inner.type === 'compound') {
      return { ...tag, value: { ...inner, value: inner.value.map((c) => decodeStrings({ type: 'compound', value: c }).value) } };
    }
    if (inner.type === 'string') return { ...tag, value: { ...inner, value: inner.value.map(decodeModifiedUtf8) } };
  }
  return tag;
}

try {
  const data = readFileSync(process.argv[2]);
  nbt.parseUncompressed(data, 'big');
  const raw = rawStringProto().parsePacketBuffer('nbt', data);
  if (raw.metadata.size !== data.length) throw new Error(`${data.length - raw.metadata.size} bytes after the root`);
  const value = nbt.simplify(decodeStrings(raw.data));
  process.stdout.write(JSON.stringify({ ok: true, name: raw.data.name, value }) + '\n');
} catch (e) {
  process.stdout.write(JSON.stringify({ ok: false, error: String(e?.message ?? e) }) + '\n');
}
