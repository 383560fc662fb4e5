// Checks the committed icon renders: sizes and pixel format of the PNGs, the raw 16 x 16 window
// icon against the 16 px PNG, the .ico (six PNG entries, byte-identical to the PNGs) and the
// .icns. With a folder of fresh renders of the drawing as second argument, it also checks that
// the committed PNGs still show the drawing.
// Usage: node check-icons.mjs <icons folder> [fresh renders folder]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import pngjs from 'pngjs';

const SIZES = [16, 32, 48, 64, 128, 256];
const pngFile = (size) => (size === 256 ? '128x128@2x.png' : `${size}x${size}.png`);
const { PNG } = pngjs;

const [iconsDir, freshDir] = process.argv.slice(2);
if (!iconsDir) {
  console.error('usage: check-icons.mjs <icons folder> [fresh renders folder]');
  process.exit(2);
}
const failures = [];
function expect(what, actual, wanted) {
  const a = JSON.stringify(actual), w = JSON.stringify(wanted);
  if (a !== w) failures.push(`${what}: found ${a}, expected ${w}`);
}

// A PNG's format as stored, and its pixels as straight RGBA bytes, rows top to bottom.
function decodePng(file) {
  const image = PNG.sync.read(readFileSync(file));
  const header = { width: image.width, height: image.height, bitDepth: image.depth, colourType: image.colorType,
    interlace: image.interlace ? 1 : 0 };
  return { header, pixels: image.data };
}

const images = new Map();
for (const size of SIZES) {
  const image = decodePng(join(iconsDir, pngFile(size)));
  expect(`${pngFile(size)} format (width, height, bit depth, colour type, interlace)`,
    image.header && Object.values(image.header), [size, size, 8, 6, 0]);
  images.set(size, image);
}

// The window icon is the 16 px render as raw RGBA; a stale copy would show an older drawing.
const raw16 = readFileSync(join(iconsDir, '16x16.rgba'));
expect('16x16.rgba size in bytes', raw16.length, 1024);
if (images.get(16).pixels && !raw16.equals(images.get(16).pixels)) {
  failures.push('16x16.rgba: pixels differ from 16x16.png');
}
// A blank or fully transparent icon would pass every format check; the tile must be opaque.
if (raw16.length === 1024) {
  const centreAlpha = raw16[(8 * 16 + 8) * 4 + 3];
  expect('16x16.rgba centre pixel alpha', centreAlpha, 255);
}

// The .ico: a 6-byte header, 16-byte entries, each image a PNG file stored unchanged.
const ico = readFileSync(join(iconsDir, 'icon.ico'));
expect('icon.ico header (reserved, type, count)', [ico.readUInt16LE(0), ico.readUInt16LE(2), ico.readUInt16LE(4)], [0, 1, SIZES.length]);
SIZES.forEach((size, i) => {
  const e = 6 + 16 * i;
  if (e + 16 > ico.length) return;
  const recorded = size === 256 ? 0 : size;
  expect(`icon.ico entry ${i + 1} (width, height, colours, reserved, planes, bits)`,
    [ico[e], ico[e + 1], ico[e + 2], ico[e + 3], ico.readUInt16LE(e + 4), ico.readUInt16LE(e + 6)],
    [recorded, recorded, 0, 0, 1, 32]);
  const bytes = ico.readUInt32LE(e + 8), offset = ico.readUInt32LE(e + 12);
  if (!ico.subarray(offset, offset + bytes).equals(readFileSync(join(iconsDir, pngFile(size))))) {
    failures.push(`icon.ico entry ${i + 1}: not the bytes of ${pngFile(size)}`);
  }
});

// The .icns: 'icns', the file length, then elements of a 4-character type and a length each.
const icns = readFileSync(join(iconsDir, 'icon.icns'));
expect('icon.icns magic and length', [icns.toString('latin1', 0, 4), icns.readUInt32BE(4)], ['icns', icns.length]);
const icnsTypes = [];
for (let at = 8; at + 8 <= icns.length; ) {
  const length = icns.readUInt32BE(at + 4);
  icnsTypes.push(icns.toString('latin1', at, at + 4));
  if (length < 8) break;
  at += length;
}
// 16, 32, 48 and 128 px as RGB with an 8-bit mask each, 256 px as one ARGB element.
expect('icon.icns elements', icnsTypes.sort(), ['h8mk', 'ic08', 'ih32', 'il32', 'is32', 'it32', 'l8mk', 's8mk', 't8mk']);

// Anti-aliasing may differ slightly between renderer versions; a changed drawing differs a lot.
if (freshDir) {
  for (const size of SIZES) {
    const fresh = decodePng(join(freshDir, pngFile(size))).pixels;
    const committed = images.get(size).pixels;
    if (!fresh || !committed || fresh.length !== committed.length) {
      failures.push(`${pngFile(size)}: cannot compare with a fresh render`);
      continue;
    }
    let sum = 0;
    for (let i = 0; i < fresh.length; i++) sum += Math.abs(fresh[i] - committed[i]);
    const mean = sum / fresh.length;
    if (mean > 1.5) failures.push(`${pngFile(size)}: differs from a fresh render of the drawing (mean difference ${mean.toFixed(2)} of 255); run icons/render.sh`);
  }
}

for (const f of failures) console.error(`  ${f}`);
process.exit(failures.length ? 1 : 0);
