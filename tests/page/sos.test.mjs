// SOS page: the press-and-hold alarm button, its countdown and toasts, and the emergency contact.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, restartWith, storageOf, T0, toastState } from './harness.mjs';
import {
  enterPage, watchToasts, toastLog, spyOnStorage, storageCalls, MARKUP, markupWasParsed,
} from './lib-features.mjs';

const ALARM = '🚨 SOS 已触发！拨打120 · 通知联系人 ';
const DISCLAIMER = '⚠️ 这是模拟演示，非真实求救';

/** The alarm button as the user sees it, plus the countdown state behind it. */
function sosState(page) {
  return page.evaluate(() => {
    const btn = document.getElementById('sosBtn');
    const label = document.getElementById('sosLabel');
    const count = document.getElementById('sosCount');
    const shown = (e) => getComputedStyle(e).display !== 'none';
    return {
      counting: btn.classList.contains('counting'),
      label: shown(label) ? label.textContent : null,
      count: shown(count) ? count.textContent : null,
      sosCountdown,
      timerRunning: sosTimer !== null,
    };
  });
}

const AT_REST = { counting: false, label: 'SOS', count: null, sosCountdown: 0, timerRunning: false };
const counting = (n) => ({ counting: true, label: null, count: String(n), sosCountdown: n, timerRunning: true });

/** Shows the SOS page and rests the pointer over the button; returns the button's centre. */
async function showSOS(page) {
  await enterPage(page, 'sos');
  const box = await page.locator('#sosBtn').boundingBox();
  const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(centre.x, centre.y);
  return centre;
}

async function openSOS(t, options) {
  const app = await openApp(t, options);
  return { ...app, centre: await showSOS(app.page) };
}

function touch(page, type) {
  return page.evaluate((type) => {
    document.getElementById('sosBtn').dispatchEvent(new TouchEvent(type, { bubbles: true, cancelable: true }));
  }, type);
}

const press = {
  mouse: (page) => page.mouse.down(),
  touch: (page) => touch(page, 'touchstart'),
};

const cancels = [
  { name: 'mouse button released', start: 'mouse', end: (page) => page.mouse.up() },
  { name: 'pointer leaves the button', start: 'mouse', end: (page) => page.mouse.move(5, 5) },
  { name: 'touch ends', start: 'touch', end: (page) => touch(page, 'touchend') },
];

test('the button starts at rest with its texts and an empty saved-contact line', async (t) => {
  const { page, errors } = await openSOS(t);
  assert.deepEqual(await sosState(page), AT_REST);
  const texts = await page.evaluate(() => ({
    hint: document.querySelector('#page-sos .sos-hint').textContent,
    lead: document.getElementById('sosBtn').previousElementSibling.textContent,
    header: document.querySelector('#page-sos .card-header').textContent,
    saveButton: document.querySelector('#page-sos .btn-save').textContent,
    placeholder: document.getElementById('emergencyContact').placeholder,
    field: document.getElementById('emergencyContact').value,
    line: document.getElementById('savedContact').textContent,
    buttonClass: document.getElementById('sosBtn').className,
  }));
  assert.equal(texts.hint, '长按 SOS 按钮 3 秒 · 自动拨打 120 并通知紧急联系人');
  assert.equal(texts.lead, '紧急情况 · 按住 3 秒触发');
  assert.equal(texts.header, '📞 紧急联系人');
  assert.equal(texts.saveButton, '保存联系人');
  assert.equal(texts.placeholder, '输入紧急联系人手机号');
  assert.equal(texts.field, '');
  assert.equal(texts.line, '');
  assert.equal(texts.buttonClass, 'sos-btn');
  assert.deepEqual(errors, []);
});

test('the countdown shows 3, 2, 1 with the clock, never 0, and raises one alarm after 3 s while held', async (t) => {
  const { page } = await openSOS(t);
  await page.evaluate(() => {
    // Every figure the button ever shows, checked after each task that changed it.
    window.__shownFigures = [];
    const count = document.getElementById('sosCount');
    new MutationObserver(() => {
      if (getComputedStyle(count).display !== 'none') window.__shownFigures.push(count.textContent);
    }).observe(document.getElementById('sosBtn'), { attributes: true, childList: true, characterData: true, subtree: true });
  });
  await watchToasts(page, T0);
  await page.mouse.down();
  assert.deepEqual(await sosState(page), counting(3));

  const steps = [
    [999, counting(3)],
    [1, counting(2)],
    [999, counting(2)],
    [1, counting(1)],
    [999, counting(1)],
    [1, AT_REST], // 3000 ms after the press, still held
  ];
  for (const [ms, expected] of steps) {
    await page.clock.runFor(ms);
    assert.deepEqual(await sosState(page), expected, `after ${ms} more ms`);
  }
  assert.ok(!(await page.evaluate(() => window.__shownFigures)).includes('0'));

  // Still held: ten more seconds bring the disclaimer, its hide, and nothing else.
  await page.clock.runFor(10_000);
  assert.deepEqual(await sosState(page), AT_REST);
  assert.deepEqual(await toastLog(page), [
    { t: 3000, text: `${ALARM}未设置`, kind: 'toast error', shown: true },
    { t: 5000, text: DISCLAIMER, kind: 'toast warn', shown: true },
    { t: 7500, text: DISCLAIMER, kind: 'toast warn', shown: false },
  ]);
  await page.mouse.up();
  await page.clock.runFor(5000);
  assert.equal((await toastLog(page)).length, 3, 'releasing after the alarm raises nothing');
  assert.deepEqual(await sosState(page), AT_REST);
});

test('a countdown started by touch ticks like one started by the mouse', async (t) => {
  const { page } = await openSOS(t);
  await watchToasts(page, T0);
  await press.touch(page);
  assert.deepEqual(await sosState(page), counting(3));
  await page.clock.runFor(2000);
  assert.deepEqual(await sosState(page), counting(1));
  await page.clock.runFor(1000);
  assert.deepEqual(await sosState(page), AT_REST);
  assert.equal((await toastLog(page))[0].text, `${ALARM}未设置`);
});

test('releasing, leaving or ending the touch before 3 s returns the button to rest with no alarm', async (t) => {
  const { page, centre } = await openSOS(t);
  for (const c of cancels) {
    await t.test(c.name, async () => {
      await page.mouse.move(centre.x, centre.y);
      await watchToasts(page, await page.evaluate(() => Date.now()));
      await press[c.start](page);
      await page.clock.runFor(2999);
      assert.deepEqual(await sosState(page), counting(1));
      await c.end(page);
      assert.deepEqual(await sosState(page), AT_REST);
      await page.clock.runFor(10_000);
      assert.deepEqual(await sosState(page), AT_REST);
      assert.deepEqual(await toastLog(page), [], 'no message at all');
    });
  }
});

test('the cancel events change nothing when no countdown runs', async (t) => {
  const { page, centre } = await openSOS(t);
  await watchToasts(page, T0);
  const atRest = [
    ['mouse button released', () => page.mouse.up()],
    ['pointer leaves the button', () => page.mouse.move(5, 5)],
    ['pointer comes back', () => page.mouse.move(centre.x, centre.y)],
    ['touch ends', () => touch(page, 'touchend')],
  ];
  for (const [name, act] of atRest) {
    await act();
    assert.deepEqual(await sosState(page), AT_REST, name);
  }
  await page.clock.runFor(5000);
  assert.deepEqual(await toastLog(page), []);
});

test('a second press restarts the countdown from 3 with only one timer and gives one alarm', async (t) => {
  const { page } = await openSOS(t);
  await watchToasts(page, T0);
  await page.mouse.down({ button: 'left' });
  await page.clock.runFor(1500);
  assert.deepEqual(await sosState(page), counting(2));
  const firstTimer = await page.evaluate(() => sosTimer);
  await page.mouse.down({ button: 'right' }); // a second button while the first is held
  assert.deepEqual(await sosState(page), counting(3));
  assert.notEqual(await page.evaluate(() => sosTimer), firstTimer, 'a new timer replaces the old one');

  // An old timer still running would tick at 2000 and 3000 and drive the figure down early.
  for (const [ms, n] of [[999, 3], [1, 2], [1000, 1]]) {
    await page.clock.runFor(ms);
    assert.deepEqual(await sosState(page), counting(n));
  }
  await page.clock.runFor(999);
  assert.deepEqual(await toastLog(page), []);
  await page.clock.runFor(1);
  assert.deepEqual(await sosState(page), AT_REST);
  await page.clock.runFor(10_000);
  const alarms = (await toastLog(page)).filter((e) => e.kind === 'toast error');
  assert.deepEqual(alarms.map((e) => e.t), [4500], 'one alarm, three seconds after the second press');
});

// Holding Space or Enter is the keyboard's press and hold (tests/page/keyboard.test.mjs); an instant
// press, a screen reader's "press" included, is a click and raises nothing.
test('clicks and instant presses do not operate the button', async (t) => {
  const { page } = await openSOS(t);
  await watchToasts(page, T0);
  await page.locator('#sosBtn').focus();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sosBtn');
  for (const key of ['Enter', 'Space']) {
    await page.keyboard.press(key);
    assert.deepEqual(await sosState(page), AT_REST, `${key} pressed and let go`);
    await page.clock.runFor(3500);
  }
  for (const type of ['click', 'dblclick', 'pointerdown', 'contextmenu', 'auxclick']) {
    await page.evaluate((type) => document.getElementById('sosBtn').dispatchEvent(new MouseEvent(type, { bubbles: true })), type);
    assert.deepEqual(await sosState(page), AT_REST, type);
  }
  await page.clock.runFor(5000);
  assert.deepEqual(await toastLog(page), []);
});

test('the alarm names the contact stored at that moment, not the unsaved field', async (t) => {
  const cases = [
    { name: 'nothing stored', storage: {}, typed: '13900000000', later: undefined, expected: '未设置' },
    { name: 'empty value stored', storage: { emergencyContact: '' }, typed: '13900000000', later: undefined, expected: '未设置' },
    { name: 'stored at launch', storage: { emergencyContact: '13800138000' }, typed: '13900000000', later: undefined, expected: '13800138000' },
    { name: 'changed in storage after launch', storage: { emergencyContact: '13800138000' }, typed: '', later: '妈妈 135', expected: '妈妈 135' },
    { name: 'emptied in storage after launch', storage: { emergencyContact: '13800138000' }, typed: '', later: '', expected: '未设置' },
    { name: 'markup stored', storage: { emergencyContact: MARKUP }, typed: '', later: undefined, expected: MARKUP },
  ];
  const { page } = await openApp(t);
  for (const c of cases) {
    await t.test(c.name, async () => {
      await restartWith(page, c.storage);
      await showSOS(page);
      await page.locator('#emergencyContact').fill(c.typed);
      if (c.later !== undefined) await page.evaluate((v) => localStorage.setItem('emergencyContact', v), c.later);
      await page.mouse.down();
      await page.clock.runFor(3000);
      await page.mouse.up();
      assert.deepEqual(await toastState(page), { text: ALARM + c.expected, kind: 'toast error', shown: true });
      assert.equal(await markupWasParsed(page, ['toast', 'savedContact']), false);
    });
  }
});

test('the disclaimer replaces the alarm 2000 ms later and hides 2500 ms after its own call', async (t) => {
  const { page } = await openSOS(t, { storage: { emergencyContact: '110' } });
  await page.mouse.down();
  await page.clock.runFor(3000);
  await page.mouse.up();
  const alarm = { text: `${ALARM}110`, kind: 'toast error', shown: true };
  const disclaimer = { text: DISCLAIMER, kind: 'toast warn', shown: true };
  const timeline = [
    [1999, alarm],
    [1, disclaimer],
    [500, disclaimer], // the alarm's own hide (2500 ms after it) was cancelled
    [1999, disclaimer],
    [1, { ...disclaimer, shown: false }],
  ];
  for (const [ms, expected] of timeline) {
    await page.clock.runFor(ms);
    assert.deepEqual(await toastState(page), expected);
  }
});

test('saveContact stores the trimmed text and shows it on the saved-contact line', async (t) => {
  const cases = [
    { typed: '13800138000', stored: '13800138000' },
    { typed: '  13800138000  ', stored: '13800138000' },
    { typed: '\u3000\u3000138 0013 8000\u3000', stored: '138 0013 8000' },
    { typed: '\t 妈妈：13500000000 \u00a0', stored: '妈妈：13500000000' },
    { typed: 'not a phone number', stored: 'not a phone number' },
    { typed: MARKUP, stored: MARKUP },
  ];
  const { page } = await openSOS(t);
  await watchToasts(page, T0);
  for (const c of cases) {
    await page.locator('#emergencyContact').fill(c.typed);
    await page.locator('#page-sos .btn-save').click();
    const shown = await page.evaluate(() => ({
      line: document.getElementById('savedContact').textContent,
      lineChildren: document.getElementById('savedContact').children.length,
      field: document.getElementById('emergencyContact').value,
    }));
    assert.deepEqual(shown, { line: `✅ 已保存: ${c.stored}`, lineChildren: 0, field: c.typed }, JSON.stringify(c.typed));
    assert.deepEqual(await storageOf(page), { emergencyContact: c.stored });
    assert.deepEqual(await toastState(page), { text: '联系人已保存', kind: 'toast success', shown: true });
    await page.clock.runFor(2500);
  }
  assert.equal(await markupWasParsed(page, ['toast', 'savedContact']), false);
});

test('a blank contact warns "请输入手机号" and keeps the stored contact and the line', async (t) => {
  const blanks = ['', ' ', '   ', '\u3000', ' \u3000\t '];
  const { page, context } = await openApp(t);
  await spyOnStorage(context);
  for (const [name, storage, line] of [
    ['nothing stored before', {}, ''],
    ['a contact stored before', { emergencyContact: '13800138000' }, '✅ 13800138000'],
  ]) {
    await t.test(name, async () => {
      await restartWith(page, storage);
      await showSOS(page);
      for (const typed of blanks) {
        await page.locator('#emergencyContact').fill(typed);
        await page.locator('#page-sos .btn-save').click();
        assert.deepEqual(await toastState(page), { text: '请输入手机号', kind: 'toast warn', shown: true }, JSON.stringify(typed));
        assert.equal(await page.locator('#savedContact').textContent(), line);
        assert.equal(await page.locator('#emergencyContact').inputValue(), typed);
        await page.clock.runFor(2500); // let the toast go, so the next press must show it again
      }
      assert.deepEqual(await storageOf(page), storage);
      assert.deepEqual((await storageCalls(page)).filter((c) => c[0] !== 'get'), [], 'nothing written');
    });
  }
});

test('start-up fills the saved-contact line from storage and leaves the field empty', async (t) => {
  const cases = [
    { storage: {}, line: '' },
    { storage: { emergencyContact: '' }, line: '' },
    { storage: { emergencyContact: '13800138000' }, line: '✅ 13800138000' },
    { storage: { emergencyContact: ' 带空格 ' }, line: '✅  带空格 ' },
    { storage: { emergencyContact: MARKUP }, line: `✅ ${MARKUP}` },
  ];
  const { page, errors } = await openApp(t);
  for (const c of cases) {
    await t.test(JSON.stringify(c.storage), async () => {
      await restartWith(page, c.storage);
      const shown = await page.evaluate(() => ({
        line: document.getElementById('savedContact').textContent,
        lineChildren: document.getElementById('savedContact').children.length,
        field: document.getElementById('emergencyContact').value,
      }));
      assert.deepEqual(shown, { line: c.line, lineChildren: 0, field: '' });
      assert.equal(await markupWasParsed(page, ['savedContact']), false);
      assert.deepEqual(errors, []);
    });
  }
});

test('a saved contact survives a relaunch with the start-up wording', async (t) => {
  const { page } = await openSOS(t);
  await page.locator('#emergencyContact').fill('  13800138000 ');
  await page.locator('#page-sos .btn-save').click();
  assert.equal(await page.locator('#savedContact').textContent(), '✅ 已保存: 13800138000');
  await restartWith(page);
  assert.equal(await page.locator('#savedContact').textContent(), '✅ 13800138000');
  assert.equal(await page.locator('#emergencyContact').inputValue(), '');
  await showSOS(page);
  await page.mouse.down();
  await page.clock.runFor(3000);
  assert.equal((await toastState(page)).text, `${ALARM}13800138000`);
});
