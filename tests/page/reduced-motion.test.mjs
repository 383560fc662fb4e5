// A calm window on request: with prefers-reduced-motion: reduce, nothing moves for ever and nothing
// slides in; without it every animation runs as before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedApp } from './session.mjs';

const app = sharedApp({ random: 0.5 });

/**
 * Brings the page into the state where every animation of the page runs or would run: a page just
 * entered, a toast just shown, a chat message with its typing dots (the page's clock stands still,
 * so the reply never replaces them), the SOS button held. Returns by element the animations its
 * style gives it (one-shot entrances are over quickly, so their names are read from the style), and
 * the looks that stand in for the moving ones.
 */
async function everyAnimation(page) {
  await page.click('.nav-item[data-page="chat"]');
  await page.evaluate(() => { document.getElementById('chatInput').value = '你好'; sendChat(); });
  await page.click('.nav-item[data-page="sos"]');
  await page.hover('#sosBtn');
  await page.mouse.down();
  await page.evaluate(() => toast('联系人已保存'));
  const state = await page.evaluate(() => {
    const names = (selector) => [...document.querySelectorAll(selector)]
      .map((el) => getComputedStyle(el).animationName).join(' ');
    return {
      animations: {
        'status dot': names('.status-dot'),
        'page entering': names('#page-sos'),
        toast: names('#toast'),
        'chat message': names('#chatMsgs .chat-msg:last-child'),
        'typing dots': names('#chatMsgs .typing'),
        'SOS glow': names('#sosBtn'),
      },
      running: document.getAnimations().filter((a) => a.effect.getTiming().iterations === Infinity)
        .map((a) => a.animationName).sort(),
      dotOpacity: getComputedStyle(document.querySelector('.status-dot')).opacity,
      typingOpacity: [...document.querySelectorAll('#chatMsgs .typing')].map((el) => getComputedStyle(el).opacity),
    };
  });
  await page.mouse.up();
  return state;
}

test('without the setting every animation runs as before', async () => {
  const { page, errors } = await app.fresh();
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  const { animations, running } = await everyAnimation(page);
  assert.deepEqual(animations, {
    'status dot': 'blink', 'page entering': 'fadeIn', toast: 'toastIn', 'chat message': 'msgIn',
    'typing dots': 'typing typing typing', 'SOS glow': 'sosGlow',
  });
  assert.deepEqual(running, ['blink', 'sosGlow'], 'on the SOS page: the dot and the held button');
  assert.deepEqual(errors, []);
});

test('with reduce no animation runs: the dot and the typing dots hold still at full strength', async () => {
  const { page, errors } = await app.fresh();
  await page.emulateMedia({ reducedMotion: 'reduce' });
  try {
    const state = await everyAnimation(page);
    assert.deepEqual(state.animations, {
      'status dot': 'none', 'page entering': 'none', toast: 'none', 'chat message': 'none',
      'typing dots': 'none none none', 'SOS glow': 'none',
    });
    assert.deepEqual(state.running, [], 'nothing moves for ever');
    assert.equal(state.dotOpacity, '1');
    assert.deepEqual(state.typingOpacity, ['1', '1', '1']);
  } finally {
    await page.emulateMedia({ reducedMotion: null });
  }
  assert.deepEqual(errors, []);
});

test('with reduce a held SOS button keeps a steady glow at the fullest of its swell; at rest it is as before', async () => {
  const { page } = await app.fresh();
  await page.emulateMedia({ reducedMotion: 'reduce' });
  try {
    await page.click('.nav-item[data-page="sos"]');
    const glow = () => page.evaluate(() => getComputedStyle(document.getElementById('sosBtn')).boxShadow);
    // The button eases every property over 0.3 s; wait for each change to settle.
    const settledGlow = async () => {
      await page.waitForFunction(() => !document.getElementById('sosBtn').getAnimations()
        .some((a) => a instanceof CSSTransition));
      return glow();
    };
    // Pressed where the pointer is not, so that the hover's glow stays out of it.
    const sosButton = page.locator('#sosBtn');
    assert.equal(await settledGlow(), 'rgba(239, 68, 68, 0.3) 0px 0px 40px 0px', 'at rest');
    await sosButton.dispatchEvent('mousedown');
    assert.equal(await settledGlow(), 'rgba(239, 68, 68, 0.8) 0px 0px 80px 0px', 'held');
    // Steady: nothing runs on the button that could make it swell.
    assert.deepEqual(await page.evaluate(() => document.getElementById('sosBtn').getAnimations()
      .map((a) => a.animationName ?? a.transitionProperty)), [], 'held, nothing moves the glow');
    await sosButton.dispatchEvent('mouseup');
    assert.equal(await settledGlow(), 'rgba(239, 68, 68, 0.3) 0px 0px 40px 0px', 'let go');
  } finally {
    await page.emulateMedia({ reducedMotion: null });
  }
});
