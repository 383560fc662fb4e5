// The endless animations in the real engine: the host switches on WebKit's per-animation frame rate,
// and the page paces the status dot and the typing dots with it, while the SOS glow and the one-shot
// entrances keep the full rate.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeProfile, startDisplay } from './lib/harness.mjs';
import { openApp } from './support/app.mjs';

let display;
let profile;
let app;
before(async () => {
  display = await startDisplay({ width: 1600, height: 1000 });
  profile = await makeProfile();
  app = await openApp({ display, profile });
});
after(async () => {
  await app?.close();
  await profile?.remove();
  await display?.stop();
});

// Every CSS animation alive now: its name, whether it runs for ever, and its frame rate.
const animations = () => app.execute(() => document.getAnimations().filter((a) => a instanceof CSSAnimation)
  .map((a) => [a.animationName, a.effect.getTiming().iterations === Infinity, a.frameRate]));

const rates = () => app.execute(() => Object.fromEntries(endlessAnimationFrameRates.map((r) => [r.name, r.frameRate])));

test('the engine offers the frame rate, and the status dot blinks at its reduced rate from the start', async () => {
  assert.equal(await app.execute(() => 'frameRate' in Animation.prototype), true);
  const rate = await rates();
  assert.ok(rate.blink >= 8 && rate.blink < 60, String(rate.blink));
  const dot = await app.execute(() => document.querySelector('.status-dot').getAnimations()
    .map((a) => [a.animationName, a.playState, a.frameRate]));
  assert.deepEqual(dot, [['blink', 'running', rate.blink]]);
});

test('a page\'s entrance and the SOS glow keep the full rate; the typing dots get their own', async () => {
  const rate = await rates();
  // The entrance of the page about to be shown, kept when it starts: it lasts only 0.3 s.
  await app.execute(() => {
    window.__entrances = [];
    document.addEventListener('animationstart', (e) => {
      if (e.animationName === 'fadeIn') window.__entrances.push(...e.target.getAnimations());
    });
  });
  await app.click('.nav-item[data-page=chat]');
  const entering = await app.until(() => window.__entrances.length > 0
    && window.__entrances.map((a) => [a.animationName, a.effect.getTiming().iterations === Infinity, a.frameRate]));
  assert.deepEqual(entering, [['fadeIn', false, 'auto']]);

  // The typing dots live only until the reply (0.8 to 2 s): each is recorded as it starts, after
  // the page's own listener has had its turn.
  await app.execute(() => {
    window.__typing = [];
    document.addEventListener('animationstart', (e) => {
      if (e.animationName !== 'typing') return;
      for (const a of e.target.getAnimations()) window.__typing.push([a.animationName, a.frameRate]);
    });
  });
  await app.type('#chatInput', '你好');
  await app.pressKey(app.KEYS.Enter);
  const typing = await app.until(() => window.__typing.length >= 3 && window.__typing,
    [], { what: 'three typing dots to start' });
  assert.deepEqual(typing, Array(3).fill(['typing', rate.typing]));

  await app.click('.nav-item[data-page=sos]');
  await app.press('#sosBtn');
  try {
    const glow = await app.until(() => {
      const a = document.getElementById('sosBtn').getAnimations().find((x) => x.animationName === 'sosGlow');
      return a && [a.playState, a.frameRate];
    }, [], { timeout: 15000, what: 'the SOS glow' });
    assert.deepEqual(glow, ['running', 'auto']);
  } finally {
    await app.release();
  }
  for (const [name, endless, frameRate] of await animations()) {
    assert.equal(frameRate, (endless && rate[name]) || 'auto', `${name}: ${frameRate}`);
  }
});
