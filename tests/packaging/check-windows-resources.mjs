// Reads a compiled Win32 resource file (.res) and checks the executable's resources value by
// value: the icon group, its six PNG images, the version resource and the manifest.
// Usage: node check-windows-resources.mjs <file.res> <icons folder>
// Prints every mismatch and exits 1 if there was any.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const RT_ICON = 3, RT_GROUP_ICON = 14, RT_VERSION = 16, RT_MANIFEST = 24;
const LANG_EN_US = 1033;
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const ICON_SIZES = [16, 32, 48, 64, 128, 256];
const iconFile = (size) => (size === 256 ? '128x128@2x.png' : `${size}x${size}.png`);

const [resPath, iconsDir] = process.argv.slice(2);
if (!resPath || !iconsDir) {
  console.error('usage: check-windows-resources.mjs <file.res> <icons folder>');
  process.exit(2);
}

const failures = [];
function expect(what, actual, wanted) {
  const a = JSON.stringify(actual), w = JSON.stringify(wanted);
  if (a !== w) failures.push(`${what}: found ${a}, expected ${w}`);
}
const align4 = (n) => (n + 3) & ~3;

// A type or name in a resource header: 0xFFFF then a 16-bit ordinal, or a NUL-terminated UTF-16 string.
function readId(buf, at) {
  if (buf.readUInt16LE(at) === 0xffff) return { id: buf.readUInt16LE(at + 2), next: at + 4 };
  let end = at;
  while (buf.readUInt16LE(end) !== 0) end += 2;
  return { id: buf.toString('utf16le', at, end), next: end + 2 };
}

function readResources(buf) {
  const resources = [];
  let at = 0;
  while (at + 8 <= buf.length) {
    const dataSize = buf.readUInt32LE(at);
    const headerSize = buf.readUInt32LE(at + 4);
    const type = readId(buf, at + 8);
    const name = readId(buf, type.next);
    const fields = align4(name.next);
    const language = buf.readUInt16LE(fields + 6);
    const data = buf.subarray(at + headerSize, at + headerSize + dataSize);
    if (data.length !== dataSize) throw new Error(`resource at ${at} runs past the end of the file`);
    // A .res file opens with an empty entry of type 0 that marks the format.
    if (!(type.id === 0 && name.id === 0 && dataSize === 0)) {
      resources.push({ type: type.id, name: name.id, language, data });
    }
    at = align4(at + headerSize + dataSize);
  }
  return resources;
}

function pngHeader(data) {
  if (!data.subarray(0, 8).equals(PNG_SIGNATURE)) return null;
  return {
    chunk: data.toString('latin1', 12, 16),
    width: data.readUInt32BE(16),
    height: data.readUInt32BE(20),
    bitDepth: data[24],
    colourType: data[25],
  };
}

// Version blocks: wLength, wValueLength, wType, a NUL-terminated UTF-16 key, the value and the
// children, each part starting on a 4-byte boundary of the resource data.
function readVersionBlock(data, at) {
  const length = data.readUInt16LE(at);
  const valueLength = data.readUInt16LE(at + 2);
  const isText = data.readUInt16LE(at + 4) === 1;
  let keyEnd = at + 6;
  while (data.readUInt16LE(keyEnd) !== 0) keyEnd += 2;
  const key = data.toString('utf16le', at + 6, keyEnd);
  const valueAt = align4(keyEnd + 2);
  const valueBytes = isText ? valueLength * 2 : valueLength;
  const value = data.subarray(valueAt, valueAt + valueBytes);
  const children = [];
  let child = align4(valueAt + valueBytes);
  while (child < at + length) {
    const block = readVersionBlock(data, child);
    children.push(block);
    child = align4(child + block.length);
  }
  return { length, isText, key, value, children };
}

// A text value counts its terminating NUL; anything after the first NUL would be hidden from readers.
function textValue(block) {
  const text = block.value.toString('utf16le');
  return text.endsWith('\0') ? text.slice(0, -1) : `${text} (no terminating NUL)`;
}

const resources = readResources(readFileSync(resPath));
const describe = (r) => `${r.type}/${r.name}/${r.language}`;
expect(
  'resources (type/name/language)',
  resources.map(describe).sort(),
  [
    ...ICON_SIZES.map((_, i) => `${RT_ICON}/${i + 1}/${LANG_EN_US}`),
    `${RT_GROUP_ICON}/32512/${LANG_EN_US}`,
    `${RT_VERSION}/1/${LANG_EN_US}`,
    `${RT_MANIFEST}/1/${LANG_EN_US}`,
  ].sort(),
);
const find = (type, name) => resources.find((r) => r.type === type && r.name === name);

// Icon group: a 6-byte directory header, then 14-byte entries naming the RT_ICON resources.
const group = find(RT_GROUP_ICON, 32512);
if (group) {
  const d = group.data;
  expect('icon group header (reserved, type, count)', [d.readUInt16LE(0), d.readUInt16LE(2), d.readUInt16LE(4)], [0, 1, 6]);
  expect('icon group size', d.length, 6 + 14 * ICON_SIZES.length);
  ICON_SIZES.forEach((size, i) => {
    const e = 6 + 14 * i;
    if (e + 14 > d.length) return;
    const recorded = size === 256 ? 0 : size;
    const entry = {
      width: d[e], height: d[e + 1], colours: d[e + 2], reserved: d[e + 3],
      planes: d.readUInt16LE(e + 4), bitCount: d.readUInt16LE(e + 6), id: d.readUInt16LE(e + 12),
    };
    expect(`icon group entry ${i + 1}`, entry,
      { width: recorded, height: recorded, colours: 0, reserved: 0, planes: 1, bitCount: 32, id: i + 1 });
    const image = find(RT_ICON, i + 1);
    if (image) expect(`icon group entry ${i + 1} byte count`, d.readUInt32LE(e + 8), image.data.length);
  });
}

ICON_SIZES.forEach((size, i) => {
  const image = find(RT_ICON, i + 1);
  if (!image) return;
  const header = pngHeader(image.data);
  if (!header) {
    failures.push(`icon ${i + 1}: does not start with the PNG signature`);
    return;
  }
  // Colour type 6 with 8-bit samples is RGBA, 32 bits per pixel.
  expect(`icon ${i + 1} PNG header`, header, { chunk: 'IHDR', width: size, height: size, bitDepth: 8, colourType: 6 });
  if (!image.data.equals(readFileSync(join(iconsDir, iconFile(size))))) {
    failures.push(`icon ${i + 1}: differs from icons/${iconFile(size)}`);
  }
});

const version = find(RT_VERSION, 1);
if (version) {
  const root = readVersionBlock(version.data, 0);
  expect('version resource key', root.key, 'VS_VERSION_INFO');
  expect('version resource length', root.length, version.data.length);
  const f = root.value;
  if (f.length !== 52) {
    failures.push(`fixed version part: ${f.length} bytes, expected 52`);
  } else {
    const u32 = (i) => f.readUInt32LE(4 * i);
    const dotted = (ms, ls) => [ms >>> 16, ms & 0xffff, ls >>> 16, ls & 0xffff].join('.');
    expect('fixed version part', {
      signature: u32(0).toString(16), structVersion: u32(1).toString(16),
      fileVersion: dotted(u32(2), u32(3)), productVersion: dotted(u32(4), u32(5)),
      flagsMask: u32(6), flags: u32(7), os: u32(8).toString(16), fileType: u32(9), subtype: u32(10),
      date: [u32(11), u32(12)],
    }, {
      signature: 'feef04bd', structVersion: '10000',
      fileVersion: '1.0.0.0', productVersion: '1.0.0.0',
      flagsMask: 0x3f, flags: 0, os: '40004', fileType: 1, subtype: 0,
      date: [0, 0],
    });
  }
  expect('version blocks', root.children.map((c) => c.key), ['StringFileInfo', 'VarFileInfo']);
  const stringInfo = root.children.find((c) => c.key === 'StringFileInfo');
  if (stringInfo) {
    expect('string tables', stringInfo.children.map((c) => c.key), ['000004b0']);
    const table = stringInfo.children[0];
    if (table) {
      expect('version strings', table.children.map((s) => [s.key, s.isText, textValue(s)]), [
        ['CompanyName', true, 'corvane'],
        ['FileDescription', true, 'Aroven Vimora'],
        ['FileVersion', true, '1.0.0'],
        ['ProductName', true, 'Aroven Vimora'],
        ['ProductVersion', true, '1.0.0'],
      ]);
    }
  }
  const varInfo = root.children.find((c) => c.key === 'VarFileInfo');
  if (varInfo) {
    expect('VarFileInfo entries', varInfo.children.map((c) => c.key), ['Translation']);
    const translation = varInfo.children[0];
    if (translation) {
      const v = translation.value;
      const pairs = [];
      for (let i = 0; i + 4 <= v.length; i += 4) pairs.push([v.readUInt16LE(i), v.readUInt16LE(i + 2)]);
      expect('translation (language, code page)', { bytes: v.length, pairs }, { bytes: 4, pairs: [[0x0000, 0x04b0]] });
    }
  }
}

const manifest = find(RT_MANIFEST, 1);
if (manifest) {
  const text = manifest.data.toString('utf8');
  const body = text.replace(/<\?xml[^>]*\?>/, '').replace(/<!--[\s\S]*?-->/g, '');
  // Nothing but the one dependency: no execution level, no DPI awareness, no compatibility list.
  expect('manifest elements', [...body.matchAll(/<([A-Za-z][\w:.-]*)/g)].map((m) => m[1]),
    ['assembly', 'dependency', 'dependentAssembly', 'assemblyIdentity']);
  const assembly = /<assembly\s([^>]*)>/.exec(body);
  const attributes = (source) =>
    Object.fromEntries([...source.matchAll(/([\w:]+)\s*=\s*"([^"]*)"/g)].map((m) => [m[1], m[2]]));
  expect('manifest assembly', assembly && attributes(assembly[1]),
    { xmlns: 'urn:schemas-microsoft-com:asm.v1', manifestVersion: '1.0' });
  const identity = /<assemblyIdentity\s([^>]*?)\/?>/.exec(body);
  const found = identity ? attributes(identity[1]) : {};
  expect('manifest dependency', Object.keys(found).sort().map((k) => [k, found[k]]), [
    ['language', '*'],
    ['name', 'Microsoft.Windows.Common-Controls'],
    ['processorArchitecture', '*'],
    ['publicKeyToken', '6595b64144ccf1df'],
    ['type', 'win32'],
    ['version', '6.0.0.0'],
  ]);
}

for (const f of failures) console.error(`  ${f}`);
process.exit(failures.length ? 1 : 0);
