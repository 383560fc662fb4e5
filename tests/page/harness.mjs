// Shared fixture of the page suite: one Chromium per test file, a fresh start of the application
// per test (a fresh browser context, or a reset one: see openApp), the documents served from dist/
// under a made-up origin, and the page's clock under test control.
import { after, afterEach, beforeEach } from 'node:test';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { launchChromium } from '../shared/chromium.mjs';
import { inPage } from './raw-strings.mjs';
import { joinPage } from '../shared/joined-page.mjs';

export const ORIGIN = 'http://app.test';
const distDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../dist');
joinPage();

// Monday 2 March 2026, 09:05:00 in Shanghai: a fixed "now" for every test unless one asks otherwise.
export const T0 = Date.parse('2026-03-02T09:05:00+08:00');
// The window size of a test that asks for none, on a new context and on a reset one alike.
const DEFAULT_VIEWPORT = { width: 1100, height: 720 };

let browserPromise;
function browser() {
  browserPromise ??= launchChromium(['--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync']);
  return browserPromise;
}
after(async () => { if (browserPromise) await (await browserPromise).close(); });

// With VIMORA_PAGE_TEST_LIMIT_MS, a test still running after that long is named on standard error
// and its file ends there: page.evaluate has no timeout of its own, so a page that never answers
// would otherwise hold the suite until CTest's timeout, with no test named. (Node's --test-timeout
// would limit each whole file, not each test.)
const testLimit = Number(process.env.VIMORA_PAGE_TEST_LIMIT_MS || 0);
// One watch for each test: the hooks run for a test's subtests too, inside the test's own run.
const watchdogs = new Map();
if (testLimit > 0) {
  beforeEach((t) => {
    const watchdog = setTimeout(() => {
      process.stderr.write(`page harness: the test "${t.name}" was still running after ${testLimit} ms; its file ends here\n`);
      process.exit(1);
    }, testLimit);
    watchdog.unref();
    watchdogs.set(t, watchdog);
  });
  afterEach((t) => {
    clearTimeout(watchdogs.get(t));
    watchdogs.delete(t);
  });
}

async function serve(route) {
  const url = new URL(route.request().url());
  // Empty and not an error, so that the page logs nothing for it (imagesSettled).
  if (url.pathname === FENCE_PATH) return route.fulfill({ status: 204 });
  if (url.pathname === '/blank') {
    return route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>blank</title>' });
  }
  const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
  if (name !== 'index.html' && name !== 'app.html') return route.fulfill({ status: 404, body: 'not found' });
  return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: await readFile(path.join(distDir, name)) });
}

/**
 * Opens app.html as a fresh start of the application and returns { page, context, errors }.
 * options:
 *   storage  – object of localStorage items written before the document loads
 *   time     – the page's "now" in ms since the epoch (default T0); the clock stays paused there,
 *              so timers fire only through page.clock.runFor / fastForward
 *   random   – a number, or an array cycled through, returned by Math.random
 *   bridge   – true: stand in for the desktop host's page bridge (window.vimoraHost); close
 *              requests are counted in window.__closeRequests
 *   viewport – { width, height }, default 1100 × 720
 *   scale    – device pixels per CSS pixel (a dense screen: 2), default 1
 *   timezone – IANA zone, default Asia/Shanghai
 *   script   – false: the page's own script does not run, so the document is seen exactly as its
 *              markup leaves it at load (page.evaluate still works)
 *   spyStorage – true: every call of a Storage method is recorded in window.__storageLog as
 *              [method, ...arguments], from before the page script runs
 * With a test `t`, the context is the harness's: after a test that never read `context`, it is kept
 * for a later test with the same options (see reusableApp); after one that did, it is closed.
 * Without `t`, the context is the caller's to close.
 */
export async function openApp(t, options = {}) {
  if (!t) {
    const app = await newApp(options);
    return { page: app.page, context: app.context, errors: app.errors };
  }
  const app = await reusableApp(options);
  t.after(() => park(app));
  const opened = { page: app.page, errors: app.errors };
  // Not enumerable, so that a copy of the result ({ ...opened }) does not count as a use.
  Object.defineProperty(opened, 'context', { get() { app.dirty = true; return app.context; } });
  return opened;
}

async function newApp(options) {
  const b = await browser();
  const context = await b.newContext({
    viewport: options.viewport ?? DEFAULT_VIEWPORT,
    deviceScaleFactor: options.scale ?? 1,
    timezoneId: options.timezone ?? 'Asia/Shanghai',
    locale: 'zh-CN',
    javaScriptEnabled: options.script ?? true,
  });
  // Everything here is local and the clock is ours: a missing element should fail fast.
  context.setDefaultTimeout(10_000);
  await context.route(`${ORIGIN}/**`, serve);
  const time = options.time ?? T0;
  await context.clock.install({ time: time - 60_000 });
  await context.clock.pauseAt(time);

  if (options.random !== undefined) {
    const values = [].concat(options.random);
    await context.addInitScript((vals) => {
      let i = 0;
      Math.random = () => vals[i++ % vals.length];
    }, values);
  }
  if (options.bridge) {
    await context.addInitScript(() => {
      window.__closeRequests = 0;
      window.vimoraHost = Object.freeze({ close() { window.__closeRequests += 1; return Promise.resolve(); } });
    });
  }
  if (options.spyStorage) {
    await context.addInitScript(() => {
      window.__storageLog = [];
      for (const name of ['getItem', 'setItem', 'removeItem', 'clear', 'key']) {
        const original = Storage.prototype[name];
        Storage.prototype[name] = function (...args) {
          window.__storageLog.push([name, ...args]);
          return original.apply(this, args);
        };
      }
    });
  }

  const page = await context.newPage();
  const app = { context, page, errors: [], dirty: false };
  page.on('pageerror', (e) => app.errors.push(e));
  // Media emulation outlives a document and a reset does not undo it.
  const emulateMedia = page.emulateMedia.bind(page);
  page.emulateMedia = (...args) => { app.dirty = true; return emulateMedia(...args); };
  // The keys a test holds down, so that a reset can let go of them: a key left down would make the
  // next test's first press of it a repeat, which the page ignores.
  app.heldKeys = new Set();
  const { down, up } = { down: page.keyboard.down.bind(page.keyboard), up: page.keyboard.up.bind(page.keyboard) };
  page.keyboard.down = async (key, ...rest) => { await down(key, ...rest); app.heldKeys.add(key); };
  page.keyboard.up = async (key) => { await up(key); app.heldKeys.delete(key); };
  // The page's console messages go to the list of its latest restart (restartWith); a listener of
  // the harness's own, so that a test's restarts leave the context fit to be kept.
  page.on('console', (msg) => runLogs.get(page)?.push(`${msg.type()}: ${msg.text()}`));
  app.listeners = listenersOf(page);
  if (options.storage) await writeStorage(page, options.storage);
  await page.goto(`${ORIGIN}/app.html`);
  return app;
}

async function writeStorage(page, items) {
  if (page.url() !== `${ORIGIN}/blank`) await page.goto(`${ORIGIN}/blank`);
  await replaceStorage(page, items);
}

/** Replaces every item of page storage with exactly `items`, lone surrogates intact. */
function replaceStorage(page, items) {
  return inPage(page, (entries) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
  }, items);
}

// For each page, the console messages of its latest restart.
const runLogs = new WeakMap();

/**
 * Restarts the application in the same browser context, as the program starting again with the
 * same profile: app.html loaded anew, page storage kept as it is or, with `items`, replaced by
 * exactly those before the document's script runs. Returns the console messages of the new run,
 * collected until the next restart. Far cheaper than a new context for each case of a table.
 */
export async function restartWith(page, items) {
  if (items) await replaceStorage(page, items);
  const messages = [];
  runLogs.set(page, messages);
  await page.goto(`${ORIGIN}/app.html`);
  return messages;
}

/** The toast as shown now: its text, its classes (which say the kind of message), whether it is on view. */
export function toastState(page) {
  return inPage(page, () => {
    const el = document.getElementById('toast');
    return { text: el.textContent, kind: el.className, shown: getComputedStyle(el).display !== 'none' };
  });
}

// Contexts that earlier tests of this file left to later ones, the least recently used first, each
// on a blank document (so that it draws nothing meanwhile). A new context costs about three times
// the processor time of a reset (1.1 against 0.3 to 0.45 processor-seconds here), and the page
// suite opens the application some 150 times, often alternating between two or three sets of
// options.
const parked = [];
const PARKED_AT_MOST = 3;

// Which events of the page have listeners, and how many: the harness's own and Playwright's.
function listenersOf(page) {
  return page.eventNames().map((name) => `${String(name)}:${page.listenerCount(name)}`).sort().join(' ');
}

// The options that shape a context; storage and time are set again for each test.
function shapeOf({ storage, time, ...shape }) {
  return JSON.stringify(shape);
}

/**
 * Keeps the context of a finished test for a later one if the test left it as the harness made it:
 * no listeners or media emulation of its own, the page still open. Otherwise closes it.
 */
async function park(app) {
  const keep = !app.dirty && !app.page.isClosed() && listenersOf(app.page) === app.listeners;
  if (keep) await app.page.goto(`${ORIGIN}/blank`).catch(() => { app.dirty = true; });
  if (!keep || app.dirty) {
    await app.context.close().catch(() => {});
    return;
  }
  parked.push(app);
  if (parked.length > PARKED_AT_MOST) await parked.shift().context.close().catch(() => {});
}

/**
 * The application as a fresh context would start it: in a parked context with the same shape, or in
 * a new one. The reset leaves no trace of the earlier test that a fresh start would not have: a new
 * document (so nothing of the last one's script, focus, selection or scroll), empty page storage, the
 * viewport asked for, no button or key held, the pointer where a new page has it, and the clock paused at
 * the time asked for.
 */
async function reusableApp(options) {
  const shape = shapeOf(options);
  const at = parked.findIndex((app) => app.shape === shape);
  if (at < 0) return Object.assign(await newApp(options), { shape });
  const [app] = parked.splice(at, 1);
  const { page } = app;
  app.errors = [];
  await writeStorage(page, options.storage ?? {});
  for (const button of ['left', 'right', 'middle']) await page.mouse.up({ button });
  for (const key of [...app.heldKeys]) await page.keyboard.up(key);
  await page.mouse.move(0, 0);
  const viewport = options.viewport ?? DEFAULT_VIEWPORT;
  const size = page.viewportSize();
  if (size.width !== viewport.width || size.height !== viewport.height) await page.setViewportSize(viewport);
  await page.clock.setSystemTime(options.time ?? T0);
  await page.goto(`${ORIGIN}/app.html`);
  return app;
}

/** Reads every localStorage item of the page's origin as a plain object, lone surrogates intact. */
export function storageOf(page) {
  return inPage(page, () => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
}

/**
 * Polls fn(arg) in the page, in real time (the page's clock stays where it is), until it returns a
 * truthy value, and returns that value. For what the engine does outside the page's timers: CSS
 * animations and transitions, resize events, scrolling. Fails with the last value after `timeout` ms.
 */
export async function until(page, fn, arg, { timeout = 5000, interval = 25 } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await page.evaluate(fn, arg);
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`condition not met within ${timeout} ms: ${fn}; last value ${JSON.stringify(last)}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

/** Where the page asks for the image of imagesSettled; nothing else asks for it. */
export const FENCE_PATH = '/image-fence';

/**
 * Waits until an image the page asks for now has been answered. An image's load or error comes in
 * real time, through the route in Node, which the paused page clock does not hold back; the route
 * answers in the order it is asked: once this image has its answer, every image asked for before has.
 */
export async function imagesSettled(page) {
  await page.evaluate((path) => {
    window.__imagesSettled = false;
    const fence = new Image();
    fence.onload = fence.onerror = () => { window.__imagesSettled = true; };
    fence.src = path;
  }, FENCE_PATH);
  await until(page, () => window.__imagesSettled);
}

/** Waits until no CSS animation or transition runs on the element that `selector` names. */
export function settled(page, selector) {
  return until(page, (sel) => document.querySelector(sel).getAnimations().length === 0, selector);
}

/** Computed values of the named style properties (camel case) of the first element matching `selector`. */
export function computed(page, selector, props, pseudo = null) {
  return page.evaluate(([sel, names, pse]) => {
    const el = document.querySelector(sel);
    if (!el) throw new Error(`no element matches ${sel}`);
    const style = getComputedStyle(el, pse);
    return Object.fromEntries(names.map((n) => [n, n.startsWith('--') ? style.getPropertyValue(n).trim() : style[n]]));
  }, [selector, props, pseudo]);
}

/** State of the frame: active buttons and sections, sections shown, the title. */
export function frameState(page) {
  return page.evaluate(() => ({
    activeButtons: [...document.querySelectorAll('.nav-item.active')].map((b) => b.dataset.page),
    activeSections: [...document.querySelectorAll('.page.active')].map((s) => s.id),
    shownSections: [...document.querySelectorAll('.page')].filter((s) => getComputedStyle(s).display !== 'none').map((s) => s.id),
    title: document.getElementById('pageTitle').textContent,
  }));
}

// The application's pages and storage keys, shared with the host suite.
export { FULL_STORE, PAGES, REMINDER_KEYS, STORAGE_KEYS } from '../shared/app-facts.mjs';

/**
 * Compares a computed value with an expectation. Colours are compared by channel (alpha within
 * 0.003, since engines round it when they write it out); an expectation may be written as #RRGGBB,
 * #RRGGBBAA or rgb()/rgba(). An expectation { fontList: [...] } asks for a font list that names those
 * fonts in that order and ends with the generic sans-serif. Anything else must match exactly.
 */
export function sameValue(actual, expected) {
  const colour = parseColour(expected);
  if (colour) {
    const got = parseColour(actual);
    return !!got && got.slice(0, 3).every((c, i) => c === colour[i]) && Math.abs(got[3] - colour[3]) <= 0.003;
  }
  if (expected?.fontList) {
    const families = String(actual).split(',').map((f) => f.trim().replace(/^["']|["']$/g, ''));
    const named = families.filter((f) => expected.fontList.includes(f));
    return families.at(-1) === 'sans-serif' && named.join('|') === expected.fontList.join('|');
  }
  return actual === expected;
}

function parseColour(text) {
  if (typeof text !== 'string') return null;
  let m = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(text.trim());
  if (m) {
    const n = parseInt(m[1], 16);
    return [n >> 16, (n >> 8) & 255, n & 255, m[2] ? parseInt(m[2], 16) / 255 : 1];
  }
  m = /^rgba?\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\s*\)$/.exec(text.trim());
  if (m) return [+m[1], +m[2], +m[3], m[4] === undefined ? 1 : +m[4]];
  return null;
}
