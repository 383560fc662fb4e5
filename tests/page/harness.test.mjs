// The harness's own promise: a test that gets a context an earlier test used starts exactly as it
// would in a new context. The first test changes everything a test can leave behind; the second
// compares its start with a new context's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, T0 } from './harness.mjs';

const LATER = T0 + 5 * 3_600_000 + 12_345;

// What a test could see of an earlier one: storage, clock, size, pointer, focus, scroll, page.
// (Held buttons and keys: firstMove and firstPress.)
function startState(page) {
  return page.evaluate(() => ({
    storage: Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])),
    now: Date.now(),
    clock: document.getElementById('clock').textContent,
    samples: hrIdx,
    size: [innerWidth, innerHeight],
    hovered: [...document.querySelectorAll(':hover')].map((e) => e.id || e.className || e.tagName),
    focused: document.activeElement.tagName,
    scrolled: document.querySelector('.content').scrollTop,
    shown: document.querySelector('.page.active').id,
  }));
}

// Where the pointer comes from on its first move, and which buttons it holds meanwhile.
async function firstMove(page) {
  await page.evaluate(() => {
    window.__moves = [];
    addEventListener('mousemove', (e) => window.__moves.push([e.clientX, e.clientY, e.buttons]));
  });
  await page.mouse.move(40, 40, { steps: 2 });
  return page.evaluate(() => window.__moves);
}

// Whether the first press of a key arrives as a new press or as the repeat of a key still held.
async function firstPress(page, key) {
  await page.evaluate(() => {
    window.__repeats = [];
    addEventListener('keydown', (e) => window.__repeats.push(e.repeat), true);
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.__repeats);
}

let used;

test('a test that changes everything it can, and leaves its context to the next', async (t) => {
  const { page } = await openApp(t, { storage: { emergencyContact: '110' } });
  used = page;
  await page.evaluate(() => localStorage.setItem('remindInterval', '90'));
  await page.clock.runFor(90_000);
  await page.setViewportSize({ width: 800, height: 600 });
  await page.click('.nav-item[data-page="sos"]');
  await page.hover('#sosBtn');
  await page.mouse.down();
  await page.locator('#emergencyContact').focus();
  await page.keyboard.down(' ');
  await page.evaluate(() => { document.querySelector('.content').scrollTop = 200; });
});

test('the next test starts as it would in a new context', async (t) => {
  const options = { storage: { dndStart: '21:00' }, time: LATER };
  const { page } = await openApp(t, options);
  assert.equal(page, used, 'the harness kept the context for this test');
  const fresh = await openApp(null, options);
  try {
    assert.deepEqual(await startState(page), await startState(fresh.page));
    assert.deepEqual(await firstMove(page), await firstMove(fresh.page));
    assert.deepEqual(await firstPress(page, ' '), await firstPress(fresh.page, ' '));
  } finally {
    await fresh.context.close();
  }
});

const madeOwn = [];

// What the reset cannot undo: init scripts of the test's own, listeners, media emulation. Each test
// checks that the one before passed nothing on.
async function assertNothingPassedOn(page) {
  if (madeOwn.length) assert.ok(!madeOwn.includes(page), 'a new context');
  assert.equal(await page.evaluate(() => window.__fromEarlierTest), undefined);
  assert.equal(await page.evaluate(() => matchMedia('(prefers-reduced-motion: reduce)').matches), false);
}

for (const [name, makeOwn] of [
  ['an init script', ({ context }) => context.addInitScript(() => { window.__fromEarlierTest = true; })],
  ['a listener', ({ page }) => page.on('console', () => {})],
  ['media emulation', ({ page }) => page.emulateMedia({ reducedMotion: 'reduce' })],
]) {
  test(`a test that adds ${name} of its own passes no context on`, async (t) => {
    const opened = await openApp(t);
    await assertNothingPassedOn(opened.page);
    await makeOwn(opened);
    madeOwn.push(opened.page);
  });
}

test('nor did the last of them', async (t) => {
  await assertNothingPassedOn((await openApp(t)).page);
});
