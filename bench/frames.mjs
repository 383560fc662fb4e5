// Films the endless animations of the real window at several frame rates, to choose by looking the
// lowest rate at which each still moves smoothly. The automation build runs under Xvfb; for each
// animation and each rate, the page's own rate is overridden through WebDriver and a small
// rectangle of the screen is read every 2 ms (bench/frames/frames.c). Prints, per rate: distinct
// pictures a second, and the largest change of the centre pixel from one picture to the next as a
// share of the animation's whole swing (how big a visible step is); writes the film strips (PPM,
// and PNG where ImageMagick is installed) to build/bench/frames/.
//
// usage: node bench/frames.mjs [--seconds S] [--rates auto,30,20,15,12,10,8]
import { execFile } from 'node:child_process';
import { mkdirSync, existsSync } from 'node:fs';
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

async function film(display, geometry, box, rate, name) {
  const [x, y, w, h] = box.map(Math.round);
  const strip = path.join(outDir, `${name}-${rate}.ppm`);
  const { stdout } = await run(recorder, [String(geometry.x + x), String(geometry.y + y), String(w), String(h),
    String(seconds), '2', '6', strip], { env: { ...process.env, ...display.env } });
  const frames = stdout.trim().split('\n').map((l) => l.split(' ').map(Number));
  if (existsSync('/usr/bin/convert') || existsSync('/usr/local/bin/convert')) {
    await run('convert', [strip, strip.replace(/\.ppm$/, '.png')]).catch(() => {});
  }
  return frames;
}

// Distinct pictures a second, and the largest step of the followed pixel between two pictures in a
// row as a share of its whole swing over the film (sum of the three channels).
function summarise(frames) {
  const level = frames.map(([, r, g, b]) => r + g + b);
  const swing = Math.max(...level) - Math.min(...level) || 1;
  let step = 0;
  for (let i = 1; i < level.length; i++) step = Math.max(step, Math.abs(level[i] - level[i - 1]));
  const span = (frames.at(-1)[0] - frames[0][0]) / 1000;
  return { perSecond: (frames.length - 1) / span, largestStep: step / swing };
}

async function main() {
  if (!existsSync(recorder)) throw new Error(`missing ${recorder}; run bench/run.sh first`);
  mkdirSync(outDir, { recursive: true });
  const display = await startDisplay({ width: 1600, height: 1000 });
  const profile = await makeProfile();
  const app = await openApp({ display, profile });
  try {
    const geometry = await windowGeometry(display, await findWindow(display));
    console.log(`| animation | rate asked | pictures a second | largest step (share of the swing) |`);
    console.log('|---|---|---|---|');
    for (const s of SUBJECTS) {
      await app.execute(s.show);
      await sleep(1000);
      const box = await app.execute(s.box);
      for (const rate of rates) {
        const set = await app.execute(pace, s.name, rate);
        await sleep(300);
        const r = summarise(await film(display, geometry, box, rate, s.name));
        console.log(`| ${s.what} | ${rate} (${[...new Set(set)].join(',')}) | ${r.perSecond.toFixed(1)} | ${(100 * r.largestStep).toFixed(1)} % |`);
      }
    }
    console.log(`\nfilm strips: ${path.relative(root, outDir)}/`);
  } finally {
    await app.close();
    await profile.remove();
    await display.stop();
  }
}

main().catch((e) => { console.error(`frames: ${e.stack || e}`); process.exit(1); });
