// Shared fixture of the page suite: one Chromium per test file, a fresh browser context per test,
// the documents served from dist/ under a made-up origin, and the page's clock under test control.
import { after } from 'node:test';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const ORIGIN = 'http://app.test';
const distDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../dist');

// Monday 2 March 2026, 09:05:00 in Shanghai: a fixed "now" for every test unless one asks otherwise.
export const T0 = Date.parse('2026-03-02T09:05:00+08:00');

let browserPromise;
function browser() {
  browserPromise ??= chromium.launch({
    executablePath: process.env.CHROMIUM_BIN || '/usr/bin/chromium',
    args: ['--disable-quic', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return browserPromise;
}
after(async () => { if (browserPromise) await (await browserPromise).close(); });

async function serve(route) {
  const url = new URL(route.request().url());
  if (url.pathname === '/blank') {
    return route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>blank</title>' });
  }
  const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
  if (name !== 'index.html' && name !== 'app.html') return route.fulfill({ status: 404, body: 'not found' });
  return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: await readFile(path.join(distDir, name)) });
}

/**
 * Opens app.html in a new context and returns { page, context, errors }.
 * options:
 *   storage  – object of localStorage items written before the document loads
 *   time     – the page's "now" in ms since the epoch (default T0); the clock stays paused there,
 *              so timers fire only through page.clock.runFor / fastForward
 *   random   – a number, or an array cycled through, returned by Math.random
 *   bridge   – true: stand in for the desktop host's page bridge (window.vimoraHost); close
 *              requests are counted in window.__closeRequests
 *   viewport – { width, height }, default 1100 × 720
 *   timezone – IANA zone, default Asia/Shanghai
 * The context is closed after the calling test when `t` is given.
 */
export async function openApp(t, options = {}) {
  const b = await browser();
  const context = await b.newContext({
    viewport: options.viewport ?? { width: 1100, height: 720 },
    timezoneId: options.timezone ?? 'Asia/Shanghai',
    locale: 'zh-CN',
  });
  if (t) t.after(() => context.close());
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

  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (options.storage) {
    await page.goto(`${ORIGIN}/blank`);
    await page.evaluate((items) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, options.storage);
  }
  await page.goto(`${ORIGIN}/app.html`);
  return { page, context, errors };
}

/** Reads every localStorage item of the page's origin as a plain object. */
export function storageOf(page) {
  return page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
}
