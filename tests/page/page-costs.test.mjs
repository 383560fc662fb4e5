// What the page costs while it runs at rest: one timer task a second, which moves the clock first
// and then the vital signs; and a window's resize handled by the canvas's resize observer alone, so
// that a resize event makes the page read no layout of its own (while dragging, every event did).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, until } from './harness.mjs';

test('the page keeps one one-second timer: the clock first, then the vital signs and their trace', async (t) => {
  const { page, context } = await openApp(t, { random: 0.5 });
  await context.addInitScript(() => {
    const setIntervalBefore = window.setInterval;
    window.__intervals = [];
    window.setInterval = function (fn, ms, ...rest) {
      window.__intervals.push(ms);
      return setIntervalBefore.call(this, fn, ms, ...rest);
    };
  });
  await page.reload();
  assert.deepEqual(await page.evaluate(() => window.__intervals), [1000]);
  await page.evaluate(() => {
    window.__calls = [];
    for (const name of ['updateClock', 'updateHR', 'drawHR']) {
      const routine = window[name];
      window[name] = function () { window.__calls.push(name); return routine.apply(this, arguments); };
    }
  });
  await page.clock.runFor(2000);
  assert.deepEqual(await page.evaluate(() => window.__calls),
    ['updateClock', 'updateHR', 'drawHR', 'updateClock', 'updateHR', 'drawHR']);
});

test('a resize event makes the page read no layout: the trace\'s resize observer covers it', async (t) => {
  const { page } = await openApp(t);
  const reads = await page.evaluate(() => {
    let reading = 0;
    const watched = ['offsetWidth', 'offsetHeight', 'clientWidth', 'clientHeight'];
    for (const name of watched) {
      const owner = name.startsWith('offset') ? HTMLElement.prototype : Element.prototype;
      const get = Object.getOwnPropertyDescriptor(owner, name).get;
      Object.defineProperty(owner, name, { configurable: true, get() { reading++; return get.call(this); } });
    }
    window.dispatchEvent(new Event('resize'));
    return reading;
  });
  assert.equal(reads, 0);
});

test('off the dashboard the trace keeps no bitmap, and back on it the trace is drawn before the next tick', async (t) => {
  const { page } = await openApp(t, { random: 0.5 });
  const shown = await page.evaluate(() => [hrCanvas.width, hrCanvas.height]);
  await page.click('.nav-item[data-page="reminders"]');
  await until(page, () => hrCanvas.width === 0 && hrCanvas.height === 0);
  await page.click('.nav-item[data-page="dashboard"]');
  await until(page, () => hrCanvas.width > 0);
  assert.deepEqual(await page.evaluate(() => [hrCanvas.width, hrCanvas.height, hrTraceStale]), [...shown, false]);
});
