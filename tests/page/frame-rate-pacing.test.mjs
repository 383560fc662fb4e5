// The pacing of the endless animations comes after the start-up steps and cannot cut them short,
// whatever the engine's experimental frame-rate property does; and an animation that starts later is
// paced as it starts, the entrances beside it left alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, until } from './harness.mjs';

// Opens the page with a stand-in Animation.frameRate installed before its script runs.
async function openWithFrameRate(t, standIn) {
  const opened = await openApp(t, { bridge: true, random: 0.5 });
  await opened.context.addInitScript(standIn);
  await opened.page.reload();
  return opened;
}

// Engines whose property misbehaves: each must leave the page as complete as one without it.
const MISBEHAVING = [
  ['a setter that throws', () => {
    Object.defineProperty(Animation.prototype, 'frameRate', {
      configurable: true, get() { return 'auto'; }, set() { throw new TypeError('frameRate refused'); },
    });
  }],
  ['a getter that throws', () => {
    Object.defineProperty(Animation.prototype, 'frameRate', {
      configurable: true, get() { throw new TypeError('frameRate unreadable'); }, set() {},
    });
  }],
];

for (const [name, standIn] of MISBEHAVING) {
  test(`with ${name}, every start-up step still runs and Escape still closes`, async (t) => {
    const { page, errors } = await openWithFrameRate(t, standIn);
    const built = await page.evaluate(() => ({
      reminders: document.querySelectorAll('#reminderList .reminder-item').length,
      guides: document.querySelectorAll('#kbGrid .kb-card').length,
      samples: hrIdx,
      bitmap: hrCanvas.width > 0 && hrCanvas.width === hrCanvas.clientWidth,
      clock: document.getElementById('clock').textContent,
    }));
    assert.deepEqual(built, { reminders: 5, guides: 6, samples: 1, bitmap: true, clock: '09:05' });
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.__closeRequests), 1);
    // An animation that starts later meets the same property: the page goes on working.
    await page.click('.nav-item[data-page="chat"]');
    await page.locator('#chatInput').fill('你好');
    await page.locator('#chatInput').press('Enter');
    await until(page, () => document.querySelectorAll('#chatMsgs .typing').length === 3
      && document.querySelector('#chatMsgs .typing:last-child').getAnimations().length > 0);
    await page.clock.runFor(2000);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#chatMsgs .typing').length), 0, 'the reply replaced the dots');
    assert.deepEqual(errors, []);
  });
}

test('each typing dot has its rate from the moment it starts; the entrances, the toast and the messages beside them keep the full rate', async (t) => {
  const { page, errors } = await openWithFrameRate(t, () => {
    const rates = new WeakMap();
    window.__paced = [];
    Object.defineProperty(Animation.prototype, 'frameRate', {
      configurable: true,
      get() { return rates.has(this) ? rates.get(this) : 'auto'; },
      set(value) { rates.set(this, value); window.__paced.push([this.animationName, this.effect.target.className, value]); },
    });
    // The rate each animation has as its start is told, after the page has heard of it: what its
    // first frames are painted at.
    window.__rateAtStart = [];
    window.addEventListener('animationstart', (e) => {
      for (const a of e.target.getAnimations()) {
        if (a.animationName === e.animationName) window.__rateAtStart.push([e.animationName, a.frameRate]);
      }
    });
  });
  // start-up paces the status dot, which is already running
  assert.deepEqual(await page.evaluate(() => window.__paced), [['blink', 'status-dot', 10]]);

  await page.click('.nav-item[data-page="sos"]');
  await page.evaluate(() => toast('测试'));
  await page.click('.nav-item[data-page="chat"]');
  await page.locator('#chatInput').fill('你好');
  await page.locator('#chatInput').press('Enter');
  // the typing dots start after their delays of 0, 0.2 and 0.4 s
  await until(page, () => window.__rateAtStart.filter(([name]) => name === 'typing').length === 3);
  const { atStart, paced } = await page.evaluate(() => ({ atStart: window.__rateAtStart, paced: window.__paced }));
  const seen = (name) => atStart.filter(([n]) => n === name).map(([, rate]) => rate);
  assert.deepEqual(seen('typing'), [30, 30, 30], 'each dot paced as it starts');
  for (const entrance of ['fadeIn', 'toastIn', 'msgIn']) {
    assert.ok(seen(entrance).length > 0, `${entrance} started`);
    assert.ok(seen(entrance).every((rate) => rate === 'auto'), `${entrance}: ${seen(entrance)}`);
  }
  assert.deepEqual(paced.slice(1), [['typing', 'typing', 30], ['typing', 'typing', 30], ['typing', 'typing', 30]]);
  assert.deepEqual(errors, []);
});
