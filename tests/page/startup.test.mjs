// What the page script's start-up leaves behind, and the Escape key of the desktop host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, until, FULL_STORE } from './harness.mjs';
import { DAMAGED_SCHEDULES } from '../shared/app-facts.mjs';

// One damaged schedule of each way the card treats one (no parse, null, a value of another kind).
const damagedSchedule = (name) => ({ schedule: DAMAGED_SCHEDULES.find((d) => d.name === name).value });

const STORES = {
  'an empty store': {},
  'a store with every key': FULL_STORE,
  'a schedule that is not JSON': damagedSchedule('invalid JSON'),
  'a schedule of null': damagedSchedule('the literal null'),
  'a schedule that is an array': damagedSchedule('an array'),
  'a risk level without a score': { riskLevel: '高风险' },
  'empty strings under every key': Object.fromEntries(Object.keys(FULL_STORE).map((k) => [k, ''])),
};

const startupResult = (page) => page.evaluate(() => ({
  hrDataLength: hrData.length,
  restOfTrace: hrData.slice(1).every((v) => v === 72),
  firstSampleShown: String(hrData[0]) === document.getElementById('liveHR').textContent,
  hrIdx,
  baseHR,
  canvas: hrCanvas === document.getElementById('hrCanvas'),
  context: hrCtx === hrCanvas.getContext('2d'),
  bitmap: [hrCanvas.width, hrCanvas.height],
  shownSize: [hrCanvas.clientWidth, hrCanvas.clientHeight],
  sos: [sosTimer, sosCountdown],
  reminders: reminders.length,
  reminderRows: document.querySelectorAll('#reminderList .reminder-item').length,
  guideCards: document.querySelectorAll('#kbGrid .kb-card').length,
  quizQuestion: document.getElementById('quizQ').textContent,
  clock: document.getElementById('clock').textContent,
}));

for (const [name, storage] of Object.entries(STORES)) {
  test(`start-up runs every step to its end with ${name}`, async (t) => {
    const { page, errors } = await openApp(t, { storage, bridge: true });
    const result = await startupResult(page);
    assert.ok(result.shownSize[0] > 0, 'the trace canvas has a width');
    assert.deepEqual(result, {
      hrDataLength: 60,
      restOfTrace: true,
      firstSampleShown: true,
      hrIdx: 1,
      baseHR: 72,
      canvas: true,
      context: true,
      bitmap: result.shownSize,
      shownSize: [result.shownSize[0], 120],
      sos: [null, 0],
      reminders: 5,
      reminderRows: 5,
      guideCards: 6,
      quizQuestion: '',
      clock: '09:05',
    });
    // the timers run: the clock and the vital signs tick once a second
    await page.clock.runFor(61_000);
    assert.deepEqual(await page.evaluate(() => [hrIdx, document.getElementById('clock').textContent]), [62, '09:06']);
    // and the last step bound Escape
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.__closeRequests), 1);
    assert.deepEqual(errors, []);
  });
}

// With the host's bridge present, Escape sends the close request; only the key's value counts.
const KEY_PRESSES = [
  [['Escape'], 1],
  [['Shift+Escape'], 1],
  [['Control+Escape'], 1],
  [['Alt+Escape'], 1],
  [['Meta+Escape'], 1],
  [['Control+Shift+Escape'], 1],
  [['Escape', 'Escape', 'Escape'], 3],
  [['Enter', 'q', 'Backspace', 'Tab', 'F1'], 0],
];

test('in the host, each press of Escape sends one close request, with or without modifiers', async (t) => {
  const { page, errors } = await openApp(t, { bridge: true });
  for (const [keys, requests] of KEY_PRESSES) {
    await t.test(`${keys.join(', ')} → ${requests}`, async () => {
      await page.evaluate(() => { window.__closeRequests = 0; });
      for (const key of keys) await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => window.__closeRequests), requests);
    });
  }
  assert.deepEqual(errors, []);
});

test('in the host, Escape closes also while a text field or a select has the focus', async (t) => {
  const { page } = await openApp(t, { bridge: true });
  for (const [pageId, field] of [['sos', '#emergencyContact'], ['chat', '#chatInput'], ['reminders', '#remindInterval'], ['schedule', '#schWorkStart'], ['schedule', '#schMode']]) {
    await t.test(field, async () => {
      await page.evaluate(() => { window.__closeRequests = 0; });
      await page.click(`.nav-item[data-page="${pageId}"]`);
      await page.focus(field);
      if (!field.endsWith('Mode')) await page.keyboard.type('12');
      await page.keyboard.press('Escape');
      await page.keyboard.press('Shift+Escape');
      assert.equal(await page.evaluate(() => window.__closeRequests), 2);
      assert.equal(await page.evaluate((f) => document.activeElement === document.querySelector(f), field), true);
    });
  }
});

// A guide is a dialog, and Escape is the key that closes a dialog: it closes the guide (opened by
// the mouse or the keyboard) with the focus back on its card, and the window stays; the next Escape
// closes the window. A guide left open on a page that is not shown is not on view.
test('in the host, Escape in an open guide closes only the guide; with none on view it closes the window', async (t) => {
  const { page, errors } = await openApp(t, { bridge: true });
  const state = () => page.evaluate(() => ({
    open: document.getElementById('kbDetail').classList.contains('show'),
    focus: document.activeElement.querySelector('.kb-title')?.textContent ?? document.activeElement.textContent,
    requests: window.__closeRequests,
  }));
  await page.click('.nav-item[data-page="knowledge"]');
  const open = [
    ['a click', () => page.locator('#kbGrid .kb-card').nth(1).click()],
    ['Enter', async () => { await page.focus('#kbGrid .kb-card:nth-child(2)'); await page.keyboard.press('Enter'); }],
  ];
  for (const [how, openGuide] of open) {
    await page.evaluate(() => { window.__closeRequests = 0; });
    await openGuide();
    assert.equal((await state()).open, true, how);
    await page.keyboard.press('Escape');
    assert.deepEqual(await state(), { open: false, focus: 'AED 使用指南', requests: 0 }, `opened by ${how}`);
    await page.keyboard.press('Escape');
    assert.equal((await state()).requests, 1, `opened by ${how}: the next Escape closes the window`);
  }
  await page.locator('#kbGrid .kb-card').nth(1).click();
  await page.evaluate(() => { window.__closeRequests = 0; navTo('chat'); });
  await page.keyboard.press('Escape');
  assert.equal((await state()).requests, 1, 'the guide on a hidden page');
  assert.deepEqual(errors, []);
});

// An input method in the field, driven through the DevTools protocol's input-method commands:
// a composition under way, the keys the engine hands the page meanwhile, and the text committed.
async function inputMethod(page, context) {
  const cdp = await context.newCDPSession(page);
  const key = (type, windowsVirtualKeyCode) =>
    cdp.send('Input.dispatchKeyEvent', { type, key: 'Escape', code: 'Escape', windowsVirtualKeyCode });
  return {
    compose: (text) => cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length }),
    commit: (text) => cdp.send('Input.insertText', { text }),
    async escape(keyCode = 27) { await key('keyDown', keyCode); await key('keyUp', keyCode); },
    detach: () => cdp.detach(),
  };
}

test('in the host, an Escape that belongs to an input method\'s composition does not close; every other one does', async (t) => {
  const { page, context, errors } = await openApp(t, { bridge: true });
  const requests = () => page.evaluate(() => window.__closeRequests);
  for (const [pageId, field] of [['chat', '#chatInput'], ['sos', '#emergencyContact']]) {
    await t.test(field, async () => {
      await page.evaluate(() => { window.__closeRequests = 0; });
      await page.click(`.nav-item[data-page="${pageId}"]`);
      await page.fill(field, '');
      await page.focus(field);
      const ime = await inputMethod(page, context);
      try {
        await ime.compose('xin');
        await ime.escape();
        assert.equal(await requests(), 0, 'Escape during the composition');
        await ime.compose('xinlv');
        await ime.escape();
        assert.equal(await requests(), 0, 'Escape during the composition, again');
        await ime.commit('心率');
        assert.equal(await page.inputValue(field), '心率', 'the typing went on to its end');
        await ime.escape();
        assert.equal(await requests(), 1, 'Escape after the text was committed');
        // The key code an engine gives every key it hands to an input method.
        await ime.escape(229);
        assert.equal(await requests(), 1, 'Escape with the composition key code');
      } finally {
        await ime.detach();
      }
    });
  }
  assert.deepEqual(errors, []);
});

async function keyListeners(page, context) {
  const cdp = await context.newCDPSession(page);
  const found = [];
  for (const target of ['document', 'window']) {
    const { result } = await cdp.send('Runtime.evaluate', { expression: target });
    const { listeners } = await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
    for (const l of listeners) if (/^key/.test(l.type)) found.push(`${target}:${l.type}`);
  }
  await cdp.detach();
  return found;
}

// The page's own key handling (the guide's Escape and Tab, the held-key guard, Tab for the focus
// ring) is bound everywhere; only the host's Escape is missing outside it.
test('outside the host Escape is not bound to closing, does nothing and raises no error', async (t) => {
  const { page, context, errors } = await openApp(t);
  assert.deepEqual(await keyListeners(page, context), ['document:keydown', 'window:keydown', 'window:keydown', 'window:keyup']);
  await page.focus('.nav-item[data-page="sos"]');
  for (const key of ['Escape', 'Shift+Escape', 'Control+Escape']) await page.keyboard.press(key);
  await page.click('.nav-item[data-page="chat"]');
  await page.focus('#chatInput');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => typeof window.vimoraHost), 'undefined');
  assert.equal(await page.evaluate(() => document.querySelector('.page.active').id), 'page-chat');
  assert.deepEqual(errors, []);
});

test('the heart-rate canvas follows the window size from start-up on', async (t) => {
  const { page } = await openApp(t, { viewport: { width: 900, height: 600 } });
  const before = await page.evaluate(() => hrCanvas.width);
  await page.setViewportSize({ width: 1200, height: 700 });
  const after = await until(page, (w) => hrCanvas.width !== w && [hrCanvas.width, hrCanvas.clientWidth], before);
  assert.equal(after[0], after[1]);
  assert.equal(after[0] - before, 300);
});
