// Films the endless animations of the real window at several frame rates, to choose by looking the
// lowest rate at which each still moves smoothly. The automation build runs under Xvfb; for each
// animation and each rate, the page's own rate is overridden through WebDriver and a small
// rectangle of the screen is read every 2 ms (bench/frames/frames.c). Prints, per rate: distinct
// pictures a second, and the change of the centre pixel from one picture to the next as a share of
// the animation's whole swing (how big a visible step is: the 95th percentile and the largest).
// Writes to build/bench/frames/ the film strip of every distinct picture and, per animation, one
// picture of all rates on a common time line (a row per rate, a cell every 1/30 s showing what the
// screen showed at that moment), as PPM and, where ImageMagick is installed, PNG.
//
// usage: node bench/frames.mjs [--seconds S] [--rates auto,30,20,15,12,10,8]
import { execFile } from 'node:child_process';
import { mkdirSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { findWindow, makeProfile, sleep, startDisplay, windowGeometry } from '../tests/host/lib/harness.mjs';
import { openApp } from '../tests/host/support/app.mjs';

const run = promisify(execFile);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const recorder = path.join(root, 'build/bench/vimora-bench-frames');
const outDir = path.join(root, 'build/bench/frames');

const args = process.argv.slice(2);
const option = (name, fallback) => { const i = args.indexOf(name); return i < 0 ? fallback : args[i + 1]; };
const seconds = Number(option('--seconds', '4'));
const rates = option('--rates', 'auto,30,20,15,12,10,8').split(',').map((r) => (r === 'auto' ? 'auto' : Number(r)));

// Each subject: how to show it, which animation to pace, and the rectangle to film (CSS pixels of
// the viewport, around the centre pixel that is followed).
const SUBJECTS = [
  {
    name: 'blink', what: 'status dot (2 s fade)',
    show: () => {},
    box: () => { const r = document.querySelector('.status-dot').getBoundingClientRect(); return [r.left - 2, r.top - 2, 12, 12]; },
  },
  {
    name: 'typing', what: 'advisor typing dots (1.4 s pulse)',
    // A reply bubble that keeps typing: the same markup the advisor adds while a reply is pending.
    show: () => {
      navTo('chat');
      document.getElementById('chatMsgs').insertAdjacentHTML('beforeend',
        '<div class="chat-msg ai" id="benchTyping"><span class="typing"></span><span class="typing"></span><span class="typing"></span></div>');
    },
    box: () => { const r = document.querySelector('#benchTyping .typing').getBoundingClientRect(); return [r.left - 3, r.top - 3, 12, 12]; },
  },
  {
    name: 'sosGlow', what: 'SOS glow (0.5 s swell)',
    // The countdown's look without its timer, so that the glow runs as long as the film.
    show: () => { navTo('sos'); document.getElementById('sosBtn').classList.add('counting'); },
    // a strip of the glow beside the button's left edge
    box: () => { const r = document.getElementById('sosBtn').getBoundingClientRect(); return [r.left - 40, r.top + r.height / 2 - 6, 36, 12]; },
  },
];

function pace(name, rate) {
  for (const a of document.getAnimations()) if (a.animationName === name) a.frameRate = rate;
  return document.getAnimations().filter((a) => a.animationName === name).map((a) => String(a.frameRate));
}

const SCALE = 6;
const hasConvert = existsSync('/usr/bin/convert') || existsSync('/usr/local/bin/convert');
const toPng = (ppm) => (hasConvert ? run('convert', [ppm, ppm.replace(/\.ppm$/, '.png')]).catch(() => {}) : null);

function readPpm(file) {
  const data = readFileSync(file);
  const header = data.subarray(0, 64).toString('latin1').split(/\s+/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const offset = data.indexOf(0x0a, data.indexOf(0x0a, data.indexOf(0x0a) + 1) + 1) + 1;
  return { width, height, pixels: data.subarray(offset) };
}

function writePpm(file, width, height, pixels) {
  writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), pixels]));
}

async function film(display, geometry, box, rate, name) {
  const [x, y, w, h] = box.map(Math.round);
  const strip = path.join(outDir, `${name}-${rate}.ppm`);
  const { stdout } = await run(recorder, [String(geometry.x + x), String(geometry.y + y), String(w), String(h),
    String(seconds), '2', String(SCALE), strip], { env: { ...process.env, ...display.env } });
  const frames = stdout.trim().split('\n').map((l) => l.split(' ').map(Number));
  await toPng(strip);
  return { frames, strip, w, h };
}

// One row per rate: what the screen showed every 1/30 s for two seconds, half a second into the
// film (the strip's cells are the kept pictures in order, 20 to a row).
async function timeline(name, films) {
  const cells = 60, gap = 1;
  const { w, h } = films[0];
  const cw = w * SCALE + gap, ch = h * SCALE + gap;
  const width = cells * cw, height = films.length * ch;
  const out = Buffer.alloc(width * height * 3);
  films.forEach(({ frames, strip }, row) => {
    const ppm = readPpm(strip);
    const t0 = frames[0][0] + 500;
    for (let c = 0; c < cells; c++) {
      const at = t0 + (c * 1000) / 30;
      let k = 0;
      while (k + 1 < frames.length && frames[k + 1][0] <= at) k++;
      const sx = (k % 20) * cw, sy = Math.floor(k / 20) * ch;
      for (let py = 0; py < h * SCALE; py++) {
        const from = ((sy + py) * ppm.width + sx) * 3;
        ppm.pixels.copy(out, ((row * ch + py) * width + c * cw) * 3, from, from + w * SCALE * 3);
      }
    }
  });
  const file = path.join(outDir, `${name}-timeline.ppm`);
  writePpm(file, width, height, out);
  await toPng(file);
}

// Distinct pictures a second, and the largest step of the followed pixel between two pictures in a
// row as a share of its whole swing over the film (sum of the three channels).
function summarise(frames) {
  const level = frames.map(([, r, g, b]) => r + g + b);
  const swing = Math.max(...level) - Math.min(...level) || 1;
  const steps = [];
  for (let i = 1; i < level.length; i++) steps.push(Math.abs(level[i] - level[i - 1]) / swing);
  steps.sort((a, b) => a - b);
  const span = (frames.at(-1)[0] - frames[0][0]) / 1000;
  return { perSecond: (frames.length - 1) / span, p95: steps[Math.floor(0.95 * (steps.length - 1))], largest: steps.at(-1) };
}

async function main() {
  if (!existsSync(recorder)) throw new Error(`missing ${recorder}; run bench/run.sh first`);
  mkdirSync(outDir, { recursive: true });
  const display = await startDisplay({ width: 1600, height: 1000 });
  const profile = await makeProfile();
  const app = await openApp({ display, profile });
  try {
    const geometry = await windowGeometry(display, await findWindow(display));
    console.log(`| animation | rate asked (set) | pictures a second | step, 95th percentile | largest step |`);
    console.log('|---|---|---|---|---|');
    for (const s of SUBJECTS) {
      await app.execute(s.show);
      await sleep(1000);
      const box = await app.execute(s.box);
      const films = [];
      for (const rate of rates) {
        const set = await app.execute(pace, s.name, rate);
        await sleep(300);
        const f = await film(display, geometry, box, rate, s.name);
        films.push(f);
        const r = summarise(f.frames);
        console.log(`| ${s.what} | ${rate} (${[...new Set(set)].join(',')}) | ${r.perSecond.toFixed(1)} | ` +
          `${(100 * r.p95).toFixed(1)} % | ${(100 * r.largest).toFixed(1)} % |`);
      }
      await timeline(s.name, films);
    }
    console.log(`\nfilm strips: ${path.relative(root, outDir)}/`);
  } finally {
    await app.close();
    await profile.remove();
    await display.stop();
  }
}

main().catch((e) => { console.error(`frames: ${e.stack || e}`); process.exit(1); });
