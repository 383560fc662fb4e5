// The frame rate of the endless animations: reduced only where the engine offers a per-animation
// frame rate, only for the animations that run for ever and are listed (the SOS glow keeps the full
// rate), and never at the cost of a working page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, until } from './harness.mjs';

const ENDLESS = ['blink', 'typing', 'sosGlow'];

// What a test needs to know of every CSS animation of the document.
function animations(page) {
  return page.evaluate(() => document.getAnimations().filter((a) => a instanceof CSSAnimation).map((a) => ({
    name: a.animationName,
    endless: a.effect.getTiming().iterations === Infinity,
    state: a.playState,
    frameRate: 'frameRate' in a ? a.frameRate : 'absent',
  })));
}

// Walks through every endless animation: the status dot all along, the advisor's typing dots while a
// reply is pending (800 ms or more on the paused clock), then the SOS countdown's glow beside a toast.
// Returns what ran on the chat page and on the SOS page, once each page's animations are in place.
async function tourEndlessAnimations(page, ready) {
  await page.click('.nav-item[data-page="chat"]');
  await page.locator('#chatInput').fill('你好');
  await page.locator('#chatInput').press('Enter');
  await until(page, ready, 'typing');
  const chat = await animations(page);
  await page.evaluate(() => { navTo('sos'); startSOS(); toast('测试'); });
  await until(page, ready, 'sosGlow');
  return { chat, sos: await animations(page) };
}

// An engine without Animation.frameRate, whatever this browser's version offers.
async function openWithoutFrameRates(t) {
  const opened = await openApp(t);
  await opened.context.addInitScript(() => {
    for (const proto of [Animation.prototype, CSSAnimation.prototype]) delete proto.frameRate;
  });
  await opened.page.reload();
  return opened;
}

test('without the engine\'s frame-rate means, every animation runs at the full rate and the page works', async (t) => {
  const { page, errors } = await openWithoutFrameRates(t);
  assert.equal(await page.evaluate(() => 'frameRate' in Animation.prototype), false);
  const { chat, sos } = await tourEndlessAnimations(page, (name) => document.getAnimations().filter((a) => a.animationName === name).length);
  const seen = [...chat, ...sos];
  for (const [name, where] of [['blink', chat], ['typing', chat], ['blink', sos], ['sosGlow', sos]]) {
    const found = where.filter((a) => a.name === name);
    assert.ok(found.length > 0, `${name} runs`);
    assert.ok(found.every((a) => a.endless && a.state === 'running'), JSON.stringify(found));
  }
  assert.ok(seen.every((a) => a.frameRate === 'absent'));
  assert.deepEqual(errors, []);
});

// An engine that offers Animation.frameRate, as WebKit does once the host switches it on: the
// stand-in keeps what the page sets, with "auto" (the full rate) until then.
async function openWithFrameRates(t) {
  const opened = await openApp(t);
  await opened.context.addInitScript(() => {
    const rates = new WeakMap();
    window.__frameRateWrites = [];
    // every CSS animation alive when one starts, kept so that a rate can still be read after it ends
    window.__started = new Set();
    document.addEventListener('animationstart', () => {
      for (const a of document.getAnimations()) if (a instanceof CSSAnimation) window.__started.add(a);
    }, true);
    Object.defineProperty(Animation.prototype, 'frameRate', {
      configurable: true,
      get() { return rates.has(this) ? rates.get(this) : 'auto'; },
      set(value) { rates.set(this, value); window.__frameRateWrites.push([this.animationName, value]); },
    });
  });
  await opened.page.reload();
  return opened;
}

test('with the means, the endless animations get their reduced rate and the one-shot ones keep the full rate', async (t) => {
  const { page, errors } = await openWithFrameRates(t);
  const table = await page.evaluate(() => endlessAnimationFrameRates);
  assert.deepEqual(table.map((r) => r.name).sort(), ['blink', 'typing']);
  for (const { frameRate } of table) assert.ok(Number.isInteger(frameRate) && frameRate >= 8 && frameRate < 60, `rate ${frameRate}`);
  const rateOf = { ...Object.fromEntries(table.map((r) => [r.name, r.frameRate])), sosGlow: 'auto' };

  // At start-up: the status dot's blink, before any frame of it has to be painted at the full rate.
  assert.deepEqual(await page.evaluate(() => window.__frameRateWrites), [['blink', rateOf.blink]]);

  await tourEndlessAnimations(page, (name) => (name === 'typing'
    ? document.getAnimations().filter((a) => a.animationName === name && a.frameRate !== 'auto').length === 3
    : [...window.__started].some((a) => a.animationName === name)));
  const seen = await page.evaluate(() => [...window.__started].map((a) => ({
    name: a.animationName, endless: a.effect.getTiming().iterations === Infinity, frameRate: a.frameRate,
  })));
  const endless = seen.filter((a) => a.endless);
  const oneShot = seen.filter((a) => !a.endless);
  assert.deepEqual([...new Set(endless.map((a) => a.name))].sort(), [...ENDLESS].sort());
  assert.equal(endless.filter((a) => a.name === 'typing').length, 3, 'all three typing dots');
  for (const a of endless) assert.equal(a.frameRate, rateOf[a.name], a.name);  // the glow's: 'auto'
  // the pages' entrance, the toast's and the messages' stay at the full rate
  assert.deepEqual([...new Set(oneShot.map((a) => a.name))].sort(), ['fadeIn', 'msgIn', 'toastIn']);
  for (const a of oneShot) assert.equal(a.frameRate, 'auto', a.name);
  assert.ok((await page.evaluate(() => window.__frameRateWrites)).every(([name]) => name === 'blink' || name === 'typing'));
  assert.deepEqual(errors, []);
});
