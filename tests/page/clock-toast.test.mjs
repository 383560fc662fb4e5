// The top bar's clock and the toast, driven by the page's controlled clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, settled, computed, sameValue, toastState } from './harness.mjs';
import { THEME } from '../shared/theme.mjs';

const clockText = (page) => page.textContent('#clock');

for (const [when, timezone, shown] of [
  ['2026-03-02T09:05:00+08:00', 'Asia/Shanghai', '09:05'],
  ['2026-03-02T00:00:00+08:00', 'Asia/Shanghai', '00:00'],
  ['2026-03-02T00:59:59.999+08:00', 'Asia/Shanghai', '00:59'],
  ['2026-03-02T12:00:00+08:00', 'Asia/Shanghai', '12:00'],
  ['2026-03-02T13:07:45+08:00', 'Asia/Shanghai', '13:07'],
  ['2026-03-02T23:59:59+08:00', 'Asia/Shanghai', '23:59'],
  ['2026-03-02T09:05:00+08:00', 'UTC', '01:05'],
  ['2026-03-02T09:05:00+08:00', 'America/New_York', '20:05'],
]) {
  test(`the clock shows ${shown} at ${when} in ${timezone}, right after start-up`, async (t) => {
    const { page } = await openApp(t, { time: Date.parse(when), timezone });
    assert.equal(await clockText(page), shown);
  });
}

// The page loads `offset` ms after 09:05:59; the minute turns 1000 − offset ms later.
for (const offset of [0, 1, 500, 999]) {
  test(`loaded ${offset} ms into the minute's last second, the clock turns to 09:06 within a second`, async (t) => {
    const { page } = await openApp(t, { time: Date.parse('2026-03-02T09:05:59+08:00') + offset });
    await page.clock.runFor(999 - offset);
    assert.equal(await clockText(page), '09:05');
    await page.clock.runFor(1001);
    assert.equal(await clockText(page), '09:06');
  });
}

test('at midnight the clock turns from 23:59 to 00:00', async (t) => {
  const { page } = await openApp(t, { time: Date.parse('2026-03-02T23:59:59.500+08:00') });
  assert.equal(await clockText(page), '23:59');
  await page.clock.runFor(1000);
  assert.equal(await clockText(page), '00:00');
});

test('the clock keeps time for ten minutes whichever page is shown', async (t) => {
  const { page } = await openApp(t);
  await page.click('.nav-item[data-page="chat"]');
  await page.clock.runFor(10 * 60_000);
  assert.equal(await clockText(page), '09:15');
});

// The elements inside the toast: its message is one block of plain text.
const toastElements = (page) => page.evaluate(() => [...document.querySelectorAll('#toast *')].map((e) => e.tagName));

const KINDS = [
  [['联系人已保存'], 'success', THEME.green, '#FFFFFF'],
  [['联系人已保存', 'success'], 'success', THEME.green, '#FFFFFF'],
  [['请输入手机号', 'warn'], 'warn', THEME.orange, '#000000'],
  [['🚨 SOS 已触发！', 'error'], 'error', THEME.red, '#FFFFFF'],
];

test('each kind of toast shows its colours for 2500 ms', async (t) => {
  const { page } = await openApp(t);
  for (const [args, kind, background, colour] of KINDS) {
    await t.test(`toast(${args.map((a) => JSON.stringify(a)).join(', ')})`, async () => {
      // an earlier toast of another kind leaves no class behind
      const returned = await page.evaluate((a) => {
        toast('先前', a[1] === 'warn' ? 'error' : 'warn');
        return toast(...a);
      }, args);
      assert.equal(returned, undefined);
      assert.deepEqual(await toastState(page), { text: args[0], kind: `toast ${kind}`, shown: true });
      assert.deepEqual(await toastElements(page), ['DIV']);
      const look = await computed(page, '#toast', ['backgroundColor', 'color']);
      assert.ok(sameValue(look.backgroundColor, background), look.backgroundColor);
      assert.ok(sameValue(look.color, colour), look.color);
      await page.clock.runFor(2499);
      assert.equal((await toastState(page)).shown, true);
      await page.clock.runFor(1);
      assert.equal((await toastState(page)).shown, false);
    });
  }
});

test('a toast shows its text literally, markup characters included', async (t) => {
  const { page } = await openApp(t);
  for (const text of ['<b>粗体</b>', 'A & B', '&lt;不是实体&gt;', '<img src=x onerror="window.__injected=1">', 'a<br>b']) {
    await t.test(JSON.stringify(text), async () => {
      await page.evaluate((s) => toast(s, 'warn'), text);
      assert.deepEqual(await toastState(page), { text, kind: 'toast warn', shown: true });
      assert.deepEqual(await toastElements(page), ['DIV']);
      assert.equal(await page.evaluate(() => window.__injected), undefined);
    });
  }
});

test('two toasts 2000 ms apart: the second replaces the first at once and is hidden 4500 ms after the first', async (t) => {
  const { page } = await openApp(t);
  await page.evaluate(() => toast('🚨 SOS 已触发！', 'error'));
  await page.clock.runFor(2000);
  await page.evaluate(() => toast('⚠️ 这是模拟演示，非真实求救', 'warn'));
  assert.deepEqual(await toastState(page), { text: '⚠️ 这是模拟演示，非真实求救', kind: 'toast warn', shown: true });
  assert.deepEqual(await toastElements(page), ['DIV']);
  await page.clock.runFor(500); // the first toast's hide would fall here
  assert.equal((await toastState(page)).shown, true);
  await page.clock.runFor(1999);
  assert.equal((await toastState(page)).shown, true);
  await page.clock.runFor(1);
  assert.equal((await toastState(page)).shown, false);
  await page.clock.runFor(5000);
  assert.equal((await toastState(page)).shown, false);
});

test('the toast enters only when it goes from hidden to shown, 10 px higher and centred', async (t) => {
  const { page } = await openApp(t);
  const entering = await page.evaluate(() => {
    toast('一');
    const el = document.getElementById('toast');
    const [enter] = el.getAnimations();
    const name = enter?.animationName;
    enter.pause();
    enter.currentTime = 0;
    const r = el.getBoundingClientRect();
    const start = { opacity: Number(getComputedStyle(el).opacity), top: r.top, centre: r.left + r.width / 2 };
    enter.play();
    return { name, duration: enter.effect.getTiming().duration, start };
  });
  assert.equal(entering.name, 'toastIn');
  assert.equal(entering.duration, 300);
  assert.equal(entering.start.opacity, 0);
  assert.equal(entering.start.top, 10);
  assert.ok(Math.abs(entering.start.centre - 550) <= 0.5, `centre while entering ${entering.start.centre}`);
  await settled(page, '#toast');
  const placed = await page.evaluate(() => {
    const r = document.getElementById('toast').getBoundingClientRect();
    return { top: r.top, centre: r.left + r.width / 2 };
  });
  assert.equal(placed.top, 20);
  assert.ok(Math.abs(placed.centre - 550) <= 0.5, `centre ${placed.centre}`);

  // replacing a toast on view changes it in place
  const replacing = await page.evaluate(() => { toast('二', 'warn'); return document.getElementById('toast').getAnimations().length; });
  assert.equal(replacing, 0);
  // once hidden, the next toast enters again
  await page.clock.runFor(2500);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('toast')).display), 'none');
  const again = await page.evaluate(() => { toast('三', 'error'); return document.getElementById('toast').getAnimations().map((a) => a.animationName); });
  assert.deepEqual(again, ['toastIn']);
});
