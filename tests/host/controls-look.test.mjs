// The form controls of every page in the real window look as the page styles them, as Chromium
// draws them: page by page at 1×, each visible control (field, list, button) is found in a
// picture of the real window and in one of the same page in Chromium, and every colour that
// covers a patch of the control in the real window must be one the page gave it (its background,
// border or text colour, or the background it sits on) or one Chromium also shows in it. An engine
// that paints a control in its own colours (a grey select, a light spin box) fails here, naming
// the page, the control and the colour. The pictures are taken with all text made transparent:
// what is compared is the controls' own painting, not the fonts each engine finds for the text
// and emoji in them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { PNG } from 'pngjs';
import { launchChromium } from '../shared/chromium.mjs';
import { findWindow, makeProfile, sleep, startDisplay, xdotool } from './lib/harness.mjs';
import { launchProbed } from './support/probe.mjs';

const run = promisify(execFile);
const distDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../dist');
const PAGES = ['dashboard', 'sos', 'reminders', 'quiz', 'knowledge', 'chat', 'schedule'];
const VIEWPORT = { width: 1100, height: 720 };
// A colour covering at least this many pixels of a control is a patch of it, not a glyph's edge.
const PATCH = 30;
// Transitions are stopped too: a control that eases its colour (the quiz options ease everything
// over 0.2 s) would otherwise be pictured with its text half faded on a busy machine.
const NO_TEXT = '*, *::placeholder { color: transparent !important; -webkit-text-fill-color: transparent !important; transition: none !important; }';
// Within this much per channel, two colours are the same (rounding, blending, dithering).
const SAME = 6;

// Runs in each engine: the visible controls of the shown page, each with its box and the colours
// the page gives it.
function controlsShown() {
  const opaque = (colour) => !/^rgba\(.*, 0\)$/.test(colour) && colour !== 'transparent';
  const backdrop = (element) => {
    for (let e = element.parentElement; e; e = e.parentElement) {
      const colour = getComputedStyle(e).backgroundColor;
      if (opaque(colour)) return colour;
    }
    return getComputedStyle(document.body).backgroundColor;
  };
  const seen = {};
  return [...document.querySelectorAll('input, select, textarea, button')].flatMap((element) => {
    const box = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    const kind = `${element.tagName.toLowerCase()}.${element.className || '-'}`;
    seen[kind] = (seen[kind] ?? 0) + 1;
    const name = element.id ? `#${element.id}` : `${kind}[${seen[kind]}]`;
    if (box.width < 1 || box.height < 1 || style.visibility === 'hidden' || box.bottom <= 0 || box.top >= innerHeight) return [];
    return [{
      name,
      box: { x: Math.ceil(box.x), y: Math.ceil(box.y), right: Math.floor(box.right), bottom: Math.floor(box.bottom) },
      given: [style.backgroundColor, style.borderTopColor, style.color, backdrop(element)].filter(opaque),
    }];
  });
}

// Runs in each engine: a style sheet of the test's own, replaced by `css`.
function testStyle(css) {
  let style = document.getElementById('test-style');
  if (!style) {
    style = document.createElement('style');
    style.id = 'test-style';
    document.head.append(style);
  }
  style.textContent = css;
  // Once the engine has laid the change out and painted it.
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))));
}

const parse = (css) => css.match(/\d+/g).slice(0, 3).map(Number);
const hex = (c) => `#${c.map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase()}`;
const same = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= SAME);

// The colours covering at least PATCH pixels of `box` in the picture.
function patches(png, box) {
  const counts = new Map();
  for (let y = Math.max(0, box.y); y < Math.min(png.height, box.bottom); y++) {
    for (let x = Math.max(0, box.x); x < Math.min(png.width, box.right); x++) {
      const i = (y * png.width + x) * 4;
      const key = (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  }
  return [...counts].filter(([, n]) => n >= PATCH).map(([key, n]) => ({ colour: [key >> 16, (key >> 8) & 255, key & 255], n }));
}

let display, scratch, browser;
before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'vimora-controls-'));
  display = await startDisplay({ width: 1600, height: 1000 });
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await display?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// Each page in the real window: its controls and a picture of the window.
async function realPages(t) {
  const profile = await makeProfile();
  const host = await launchProbed({ display, profile });
  t.after(async () => { host.killGroup(); await host.exited; await profile.remove(); });
  await host.whenLoaded(1);
  const windowId = await findWindow(display, { pid: host.pid, host });
  // The pointer rests outside the window: nothing is hovered.
  await xdotool(display, 'mousemove', 0, 0);
  const pages = {};
  for (const page of PAGES) {
    await host.run((id) => navTo(id), page);
    await sleep(500);  // the page's 0.3 s entrance
    const file = path.join(scratch, `real-${page}.png`);
    const controls = await host.run(controlsShown);
    await host.run(testStyle, NO_TEXT);
    await run('import', ['-window', String(windowId), file], { env: { ...process.env, ...display.env } });
    await host.run(testStyle, '');
    pages[page] = { controls, png: PNG.sync.read(await readFile(file)) };
  }
  return pages;
}

async function chromiumPages() {
  const context = await browser.newContext({ viewport: VIEWPORT });
  await context.route('http://app.test/**', async (route) => route.fulfill({
    status: 200, contentType: 'text/html; charset=utf-8', body: await readFile(path.join(distDir, 'app.html')),
  }));
  const page = await context.newPage();
  await page.goto('http://app.test/app.html');
  const pages = {};
  for (const id of PAGES) {
    await page.evaluate((p) => navTo(p), id);
    await sleep(500);
    const controls = await page.evaluate(controlsShown);
    await page.evaluate(testStyle, NO_TEXT);
    pages[id] = { controls, png: PNG.sync.read(await page.screenshot()) };
    await page.evaluate(testStyle, '');
  }
  await context.close();
  return pages;
}

test('every control of every page shows only the colours the page gives it, as in Chromium', async (t) => {
  const [real, reference] = await Promise.all([realPages(t), chromiumPages()]);
  const foreign = [];
  let compared = 0;
  for (const page of PAGES) {
    const theirs = new Map(reference[page].controls.map((c) => [c.name, c]));
    for (const control of real[page].controls) {
      const other = theirs.get(control.name);
      if (!other) continue;
      compared++;
      const allowed = [...control.given.map(parse), ...patches(reference[page].png, other.box).map((p) => p.colour)];
      for (const { colour, n } of patches(real[page].png, control.box)) {
        if (!allowed.some((a) => same(colour, a))) foreign.push(`${page} ${control.name}: ${hex(colour)} over ${n} px`);
      }
    }
  }
  assert.ok(compared >= 20, `controls compared: ${compared}`);
  assert.deepEqual(foreign, []);
});
