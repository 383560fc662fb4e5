// Every control by the keyboard, with real key presses: Tab reaches the reminder switches and the
// guide cards, Enter and Space work them as a click does, the focus follows a quiz answer and a
// guide's overlay, the SOS button is held with a key, and a ring shows only for the keyboard's focus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settled } from './harness.mjs';
import { sharedApp } from './session.mjs';
import { watchToasts, toastLog } from './lib-features.mjs';

const app = sharedApp({ random: 0.5 });

const SWITCHES = ['久坐提醒', '喝水提醒', '护眼提醒', '伸展提醒', '就寝提醒'];
// Card title and the heading (the overlay's name) of each guide, in card order.
const GUIDES = [
  ['心肺复苏 CPR', '心肺复苏 CPR'], ['AED 使用指南', 'AED 使用指南'], ['海姆立克急救法', '海姆立克急救法'],
  ['脑卒中 FAST 识别', '脑卒中FAST识别法'], ['大出血止血法', '大出血止血法'], ['烧伤急救处理', '烧伤急救处理'],
];

/** The focused element, described: its id, else its accessible name, else its text; with its ring. */
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return null;
    return {
      what: el.id || el.getAttribute('aria-label') || el.querySelector('.kb-title')?.textContent || el.textContent,
      ring: el.matches(':focus-visible') ? getComputedStyle(el).outline : null,
    };
  });
}

/** The outline drawn around the focused element, or null when none is drawn. */
function ringOnShow(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return null;
    const style = getComputedStyle(el);
    return style.outlineStyle === 'none' ? null : style.outline;
  });
}

/** Where `Tab` pressed `n` times from the named sidebar button lands, one entry per press. */
async function tabFrom(page, pageId, n) {
  await page.focus(`.nav-item[data-page="${pageId}"]`);
  const seen = [];
  for (let i = 0; i < n; i++) {
    await page.keyboard.press('Tab');
    seen.push((await focused(page))?.what ?? null);
  }
  return seen;
}

const switchStates = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#reminderList .toggle')].map((el) => el.getAttribute('aria-checked')));

test('Tab goes from the sidebar through the five reminder switches, then to the interval field', async () => {
  const { page } = await app.fresh();
  await page.click('.nav-item[data-page="reminders"]');
  const seen = await tabFrom(page, 'schedule', 6);
  assert.deepEqual(seen, [...SWITCHES, 'remindInterval']);
});

test('Space and Enter toggle the focused switch as a click does; the focus and its ring stay on it', async () => {
  const { page, errors } = await app.fresh();
  await page.click('.nav-item[data-page="reminders"]');
  await tabFrom(page, 'schedule', 5);  // the fifth switch, 就寝提醒 (off)
  const cases = [
    ['Space', ['true', 'true', 'true', 'true', 'true']],
    ['Enter', ['true', 'true', 'true', 'true', 'false']],
  ];
  for (const [key, states] of cases) {
    await page.keyboard.press(key);
    assert.deepEqual(await switchStates(page), states, key);
    assert.deepEqual(await page.evaluate(() => reminders.map((r) => String(r.on))), states, `${key}: the records`);
    const now = await focused(page);
    assert.equal(now?.what, '就寝提醒', `${key}: the focus stays on the redrawn switch`);
    assert.match(now.ring, /rgb\(16, 185, 129\) solid 2px/, `${key}: the ring in the accent colour`);
  }
  // Back one with Shift+Tab, and a held Space: one toggle, however long the key repeats.
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.down(' ');
  await page.keyboard.down(' ');
  await page.keyboard.down(' ');
  await page.keyboard.up(' ');
  assert.deepEqual(await switchStates(page), ['true', 'true', 'true', 'false', 'false']);
  assert.equal((await focused(page))?.what, '伸展提醒');
  assert.equal(await page.evaluate(() => document.querySelector('.content').scrollTop), 0, 'Space does not scroll');
  assert.deepEqual(errors, []);
});

test('a click on a switch toggles it and shows no ring anywhere', async () => {
  const { page } = await app.fresh();
  await page.click('.nav-item[data-page="reminders"]');
  await page.click('#reminderList .reminder-item:nth-child(2) .toggle');
  assert.deepEqual(await switchStates(page), ['true', 'false', 'true', 'true', 'false']);
  assert.equal(await ringOnShow(page), null);
});

test('Tab goes from the sidebar through the six guide cards', async () => {
  const { page } = await app.fresh();
  await page.click('.nav-item[data-page="knowledge"]');
  const seen = await tabFrom(page, 'schedule', 6);
  assert.deepEqual(seen, GUIDES.map(([title]) => title));
});

test('Enter or Space on a card opens its guide with the focus on the close button; closing gives it back to the card', async () => {
  const { page, errors } = await app.fresh();
  await page.click('.nav-item[data-page="knowledge"]');
  const overlay = () => page.evaluate(() => ({
    open: document.getElementById('kbDetail').classList.contains('show'),
    name: document.getElementById('kbDetail').getAttribute('aria-label'),
    scrolled: document.getElementById('kbDetail').scrollTop,
  }));
  // Each row: the card (by Tab presses from the sidebar), the key that opens it, the key on the close button.
  const cases = [[1, 'Enter', 'Enter'], [4, 'Space', 'Space'], [6, 'Enter', 'Space']];
  for (const [tabs, openKey, closeKey] of cases) {
    const [title, heading] = GUIDES[tabs - 1];
    await tabFrom(page, 'schedule', tabs);
    await page.keyboard.press(openKey);
    assert.deepEqual(await overlay(), { open: true, name: heading, scrolled: 0 }, `${openKey} opens card ${tabs}`);
    const onClose = await focused(page);
    assert.equal(onClose?.what, '关闭', 'the close button has the focus');
    assert.ok(onClose.ring, 'with its ring, since the keyboard opened it');
    await page.keyboard.press(closeKey);
    assert.equal((await overlay()).open, false, `${closeKey} on the close button closes`);
    assert.equal((await focused(page))?.what, title, 'the focus is back on the card');
  }
  assert.deepEqual(errors, []);
});

test('with the mouse a guide opens and closes (button or backdrop) as before, with no ring, the focus going along', async () => {
  const { page } = await app.fresh();
  await page.click('.nav-item[data-page="knowledge"]');
  for (const close of [(p) => p.click('.kb-close'), (p) => p.mouse.click(20, 700)]) {
    await page.click('.kb-card:nth-child(2)');
    assert.equal((await focused(page))?.what, '关闭');
    await close(page);
    assert.equal(await page.evaluate(() => document.getElementById('kbDetail').classList.contains('show')), false);
    assert.equal((await focused(page))?.what, 'AED 使用指南');
    assert.equal(await ringOnShow(page), null, 'no ring');
  }
});

test('after each answer the focus is on the next question\'s first option, at the end on the retry button', async () => {
  const { page, errors } = await app.fresh();
  await page.click('.nav-item[data-page="quiz"]');
  await page.focus('.quiz-opt:nth-child(2)');
  const seen = [];
  for (let q = 1; q <= 8; q++) {
    await page.keyboard.press(q % 2 ? 'Enter' : 'Space');
    const now = await focused(page);
    seen.push(now?.what);
    assert.ok(now?.ring, `answer ${q}: the ring follows`);
  }
  const firstOptions = ['无', '5小时以上', '很好，7-8小时', '不吸烟', '正常', '从未', '轻松'];
  assert.deepEqual(seen, [...firstOptions, 'quizRetry']);
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#quizQ'), '1. 你的年龄范围是？');
  assert.equal((await focused(page))?.what, '18-25岁', 'retry: the focus on the first option');
  assert.deepEqual(errors, []);
});

test('answering with the mouse moves the focus as well, with no ring', async () => {
  const { page } = await app.fresh();
  await page.click('.nav-item[data-page="quiz"]');
  for (let q = 1; q <= 8; q++) await page.click('.quiz-opt:nth-child(1)');
  assert.equal((await focused(page))?.what, 'quizRetry');
  assert.equal(await ringOnShow(page), null);
});

/** The SOS figure on the button, what the hidden live region says, and the countdown. */
const sos = (page) => page.evaluate(() => ({
  shown: getComputedStyle(document.getElementById('sosCount')).display === 'none' ? null : document.getElementById('sosCount').textContent,
  spoken: document.getElementById('sosCountSpoken').textContent,
  sosCountdown,
}));
const atRest = { shown: null, spoken: '', sosCountdown: 0 };
const at = (n) => ({ shown: String(n), spoken: String(n), sosCountdown: n });

test('the SOS button is held with Space or Enter: key down counts, repeats are ignored, key up cancels', async () => {
  const { page, errors } = await app.fresh();
  await page.click('.nav-item[data-page="sos"]');
  await watchToasts(page, await page.evaluate(() => Date.now()));
  await page.focus('#sosBtn');
  for (const key of [' ', 'Enter']) {
    await page.keyboard.down(key);
    assert.deepEqual(await sos(page), at(3), `${JSON.stringify(key)} down`);
    await page.clock.runFor(1000);
    await page.keyboard.down(key);  // the key's own repeat
    assert.deepEqual(await sos(page), at(2), 'a repeat does not restart the count');
    await page.clock.runFor(1000);
    assert.deepEqual(await sos(page), at(1));
    await page.keyboard.up(key);
    assert.deepEqual(await sos(page), atRest, 'key up before 3 s: back at rest');
    await page.clock.runFor(5000);
  }
  assert.deepEqual(await toastLog(page), [], 'no alarm');
  assert.deepEqual(errors, []);
});

test('a key held for 3 s raises one alarm; the focus leaving the button lets go of the key', async () => {
  const { page } = await app.fresh();
  await page.click('.nav-item[data-page="sos"]');
  await watchToasts(page, await page.evaluate(() => Date.now()));
  await page.focus('#sosBtn');
  await page.keyboard.down('Enter');
  await page.clock.runFor(3000);
  assert.deepEqual(await sos(page), atRest);
  for (let i = 0; i < 5; i++) {
    await page.keyboard.down('Enter');
    await page.clock.runFor(1000);
  }
  await page.keyboard.up('Enter');
  await page.clock.runFor(5000);
  assert.deepEqual((await toastLog(page)).filter((e) => e.kind === 'toast error').map((e) => e.t), [3000], 'one alarm');

  await page.keyboard.down(' ');
  assert.deepEqual(await sos(page), at(3));
  await page.focus('#emergencyContact');
  assert.deepEqual(await sos(page), atRest, 'the focus went elsewhere while held');
  await page.clock.runFor(5000);
  assert.equal((await toastLog(page)).filter((e) => e.kind === 'toast error').length, 1, 'still one alarm');
});

/** The SOS page, with what its countdown's live region says recorded in window.__spoken. */
async function listenToCount(page) {
  await page.click('.nav-item[data-page="sos"]');
  await page.evaluate(() => {
    window.__spoken = [];
    const region = document.getElementById('sosCountSpoken');
    new MutationObserver(() => window.__spoken.push(region.textContent))
      .observe(region, { childList: true, characterData: true, subtree: true });
  });
}

test('the hidden live region says 3, 2, 1 as a mouse hold runs, never 0, and is empty at rest', async () => {
  const { page } = await app.fresh();
  await listenToCount(page);
  await page.hover('#sosBtn');
  await page.mouse.down();
  await page.clock.runFor(3000);
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => window.__spoken), ['3', '2', '1', '']);
  const box = await page.evaluate(() => {
    const r = document.getElementById('sosCountSpoken').getBoundingClientRect();
    return { outside: !document.getElementById('sosBtn').contains(document.getElementById('sosCountSpoken')), area: r.width * r.height };
  });
  assert.deepEqual(box, { outside: true, area: 1 }, 'outside the button, one pixel, clipped away');
});

test('a click draws no ring on any control; Tab to the same control does', async () => {
  const { page } = await app.fresh();
  const rows = [
    ['dashboard', '.nav-item[data-page="sos"]'],
    ['sos', '#page-sos .btn-save'],
    ['quiz', '.quiz-opt:nth-child(1)'],
    ['knowledge', '.kb-card:nth-child(3)'],
    ['reminders', '#page-reminders > .btn-save'],
  ];
  for (const [pageId, selector] of rows) {
    await page.click(`.nav-item[data-page="${pageId}"]`);
    await page.click(selector);
    assert.equal(await ringOnShow(page), null, `click on ${selector}`);
    if (pageId === 'knowledge') await page.click('.kb-close');
  }
  await page.click('.nav-item[data-page="dashboard"]');
  await page.keyboard.press('Tab');
  // The sidebar buttons ease every property, the ring's colour included.
  await settled(page, '.nav-item[data-page="sos"]');
  assert.deepEqual(await focused(page), { what: 'SOS求救', ring: 'rgb(16, 185, 129) solid 2px' },
    'keyboard focus: a 2 px ring in the accent colour');
  assert.equal(await page.evaluate(() => getComputedStyle(document.activeElement).outlineOffset), '2px');
});

// The key code 229 is what an engine gives every key it hands to an input method; only the DevTools
// protocol can send it.
test('an Enter that belongs to an input method (key code 229) acts nowhere; a plain Enter acts', async () => {
  const { page } = await app.fresh();
  const rows = [
    { pageId: 'chat', focus: '#chatInput', before: (p) => p.fill('#chatInput', '心率'),
      acted: (p) => p.evaluate(() => document.querySelectorAll('#chatMsgs .chat-msg.user').length) },
    { pageId: 'reminders', focus: '#reminderList .reminder-item:nth-child(1) .toggle',
      acted: (p) => p.evaluate(() => (reminders[0].on ? 0 : 1)) },
    { pageId: 'knowledge', focus: '.kb-card:nth-child(1)',
      acted: (p) => p.evaluate(() => (document.getElementById('kbDetail').classList.contains('show') ? 1 : 0)) },
    { pageId: 'sos', focus: '#sosBtn', acted: (p) => p.evaluate(() => sosCountdown) },
  ];
  for (const row of rows) {
    await page.click(`.nav-item[data-page="${row.pageId}"]`);
    if (row.before) await row.before(page);
    await page.focus(row.focus);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 229 });
    assert.equal(await row.acted(page), 0, `${row.focus}: composing Enter`);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 229 });
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    assert.equal(await row.acted(page), row.pageId === 'sos' ? 3 : 1, `${row.focus}: plain Enter`);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    await cdp.detach();
    if (row.pageId === 'knowledge') await page.click('.kb-close');
  }
});

/**
 * Key events through the DevTools protocol, which marks a repeat only when asked: `down(key)` twice
 * without `up` is a held key whose repeats the engine left unmarked.
 */
async function rawKeys(page) {
  const cdp = await page.context().newCDPSession(page);
  const codes = { Enter: [13, 'Enter', '\r'], ' ': [32, 'Space', ' '] };
  const send = (type, key, extra = {}) => {
    const [windowsVirtualKeyCode, code, text] = codes[key];
    return cdp.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode, ...(type === 'keyDown' ? { text } : {}), ...extra });
  };
  return {
    down: (key, extra) => send('keyDown', key, extra),
    up: (key, extra) => send('keyUp', key, extra),
    detach: () => cdp.detach(),
  };
}

const quizAt = (page) => page.evaluate(() => ({ step: quizStep, question: document.getElementById('quizQ').textContent,
  focus: document.activeElement.textContent }));

test('a held Enter or Space acts once: one quiz answer, one guide opened, whether or not the engine marks its repeats', async () => {
  const { page, errors } = await app.fresh();
  await page.click('.nav-item[data-page="quiz"]');
  // No key left down by an earlier test: Playwright would mark the first press as a repeat.
  for (const key of ['Enter', ' ']) await page.keyboard.up(key);
  await page.focus('.quiz-opt:nth-child(2)');
  // Repeats marked as such (Playwright marks a second key-down of a key still down).
  for (const key of ['Enter', ' ']) {
    const before = (await quizAt(page)).step;
    for (let i = 0; i < 4; i++) await page.keyboard.down(key);
    await page.keyboard.up(key);
    const now = await quizAt(page);
    assert.equal(now.step, before + 1, `held ${JSON.stringify(key)}: one answer`);
    assert.equal(now.focus, now.step === 1 ? '无' : '5小时以上', 'the focus on the next question\'s first option');
  }
  // Repeats the engine does not mark: the key is still down, so they are repeats all the same.
  const raw = await rawKeys(page);
  try {
    for (let i = 0; i < 4; i++) await raw.down('Enter');
    await raw.up('Enter');
    assert.deepEqual(await quizAt(page), { step: 3, question: '4. 睡眠质量如何？', focus: '很好，7-8小时' });
    // A new press after the release acts again.
    await raw.down('Enter');
    await raw.up('Enter');
    assert.equal((await quizAt(page)).step, 4);
  } finally {
    await raw.detach();
  }
  // In a text field the repeats are the field's: a held key types on.
  await page.click('.nav-item[data-page="sos"]');
  await page.focus('#emergencyContact');
  for (let i = 0; i < 3; i++) await page.keyboard.down(' ');
  await page.keyboard.up(' ');
  assert.equal(await page.inputValue('#emergencyContact'), '   ');

  // A held Enter on a guide card opens the guide, and the repeats do not close it again.
  await page.click('.nav-item[data-page="knowledge"]');
  await tabFrom(page, 'schedule', 2);
  for (let i = 0; i < 4; i++) await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  assert.equal(await page.evaluate(() => document.getElementById('kbDetail').classList.contains('show')), true);
  assert.equal((await focused(page))?.what, '关闭');
  assert.deepEqual(errors, []);
});

test('a key hold raises one alarm even when the engine leaves its repeats unmarked; a chord does not count', async () => {
  const { page, errors } = await app.fresh();
  await page.click('.nav-item[data-page="sos"]');
  await watchToasts(page, await page.evaluate(() => Date.now()));
  await page.focus('#sosBtn');
  const raw = await rawKeys(page);
  try {
    await raw.down(' ');
    for (let i = 0; i < 6; i++) {
      await page.clock.runFor(1000);
      await raw.down(' ');  // an unmarked repeat, every second of a 6 s hold
    }
    await raw.up(' ');
    await page.clock.runFor(5000);
    assert.deepEqual((await toastLog(page)).filter((e) => e.kind === 'toast error').map((e) => e.t), [3000], 'one alarm');
    assert.deepEqual(await sos(page), atRest);
    // Ctrl+Space, Shift+Space, Alt+Enter: input-method and other shortcuts, not a press of the button.
    for (const [key, modifiers] of [[' ', 2], [' ', 8], ['Enter', 1]]) {
      await raw.down(key, { modifiers });
      assert.deepEqual(await sos(page), atRest, `${JSON.stringify(key)} with modifiers ${modifiers}`);
      await raw.up(key, { modifiers });
    }
  } finally {
    await raw.detach();
  }
  assert.deepEqual(errors, []);
});

test('a key hold goes on when the pointer leaves the button; a pointer hold still ends there', async () => {
  const { page } = await app.fresh();
  await page.click('.nav-item[data-page="sos"]');
  await page.focus('#sosBtn');
  const box = await page.locator('#sosBtn').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.down(' ');
  await page.mouse.move(5, 5);
  await page.clock.runFor(1000);
  assert.deepEqual(await sos(page), at(2), 'the key still holds');
  await page.keyboard.up(' ');
  assert.deepEqual(await sos(page), atRest);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(5, 5);
  assert.deepEqual(await sos(page), atRest, 'the mouse left while held');
  await page.mouse.up();
});

test('a short touch on SOS says "3" once; a cancelled touch stops the count', async () => {
  const { page, errors } = await app.fresh();
  await listenToCount(page);
  const box = await page.locator('#sosBtn').boundingBox();
  const point = [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }];
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    // A tap: the engine follows the touch with the mouse events of a click.
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.clock.runFor(100);
    assert.deepEqual(await page.evaluate(() => window.__spoken), ['3', ''], 'one count, cancelled once');
    assert.deepEqual(await sos(page), atRest);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
    assert.deepEqual(await sos(page), at(3));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    assert.deepEqual(await sos(page), atRest, 'the cancelled touch ended the count');
    await page.clock.runFor(4000);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('toast')).display), 'none', 'no alarm');
  } finally {
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false }).catch(() => {});
    await cdp.detach();
  }
  assert.deepEqual(errors, []);
});

/** Opens the guide of the nth card (from 1) with Enter, the card reached by Tab from the sidebar. */
async function openGuideByKey(page, n) {
  await page.click('.nav-item[data-page="knowledge"]');
  await tabFrom(page, 'schedule', n);
  await page.keyboard.press('Enter');
}
const guideShown = (page) => page.evaluate(() => document.getElementById('kbDetail').classList.contains('show'));

test('in an open guide Tab and Shift+Tab stay on its close button, and Escape closes it with the focus back on the card', async () => {
  const { page, errors } = await app.fresh();
  await openGuideByKey(page, 3);
  for (const key of ['Tab', 'Shift+Tab', 'Tab']) {
    await page.keyboard.press(key);
    const now = await focused(page);
    assert.equal(now?.what, '关闭', `${key} stays in the dialog`);
    assert.ok(now.ring, 'with its ring');
  }
  // A click on the guide's text drops the focus; Tab brings it back to the close button.
  await page.click('#kbDetailInner h2');
  await page.keyboard.press('Tab');
  assert.equal((await focused(page))?.what, '关闭');
  await page.keyboard.press('Escape');
  assert.equal(await guideShown(page), false);
  assert.equal((await focused(page))?.what, '海姆立克急救法', 'the focus is back on the card');
  assert.deepEqual(errors, []);
});

test('a guide still open when its page is entered again takes the focus from the sidebar', async () => {
  const { page, errors } = await app.fresh();
  await openGuideByKey(page, 1);
  // A screen reader can still press the sidebar's buttons behind the dialog.
  for (const pageId of ['dashboard', 'knowledge']) {
    await page.focus(`.nav-item[data-page="${pageId}"]`);
    await page.keyboard.press('Enter');
  }
  assert.equal(await guideShown(page), true);
  const now = await focused(page);
  assert.equal(now?.what, '关闭', 'the focus is in the dialog on view');
  assert.ok(now.ring);
  assert.deepEqual(errors, []);
});

test('Tab shows a ring on the contact field and the mode list; a click on them draws none', async () => {
  const { page } = await app.fresh();
  const rows = [
    ['sos', '#emergencyContact', '#page-sos .btn-save'],
    ['schedule', '#schMode', '#page-schedule .btn-save'],
  ];
  for (const [pageId, field, after] of rows) {
    await page.click(`.nav-item[data-page="${pageId}"]`);
    await page.click(field);
    if (field === '#schMode') await page.keyboard.press('Escape');  // the list's popup
    assert.equal(await ringOnShow(page), null, `click on ${field}`);
    await page.focus(after);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => `#${document.activeElement.id}`), field);
    assert.equal(await ringOnShow(page), 'rgb(16, 185, 129) solid 2px', `Tab to ${field}`);
    // And a click again after the keyboard: no ring.
    await page.click('#pageTitle');
    await page.click(field);
    if (field === '#schMode') await page.keyboard.press('Escape');
    assert.equal(await ringOnShow(page), null, `click on ${field} after Tab`);
  }
});

test('a click on a switch keeps the focus on that same switch, changed in place', async () => {
  const { page } = await app.fresh();
  await page.click('.nav-item[data-page="reminders"]');
  await page.evaluate(() => { window.__switch = document.querySelectorAll('#reminderList .toggle')[2]; });
  for (const on of ['false', 'true']) {
    await page.click('#reminderList .reminder-item:nth-child(3) .toggle');
    assert.deepEqual(await page.evaluate(() => [document.activeElement === window.__switch, window.__switch.isConnected,
      window.__switch.getAttribute('aria-checked'), window.__switch.className]),
    [true, true, on, on === 'true' ? 'toggle on' : 'toggle']);
  }
  assert.equal(await ringOnShow(page), null);
});

test('the dashboard\'s 立即测试 by Enter opens the quiz with the focus on its first option; the address gains no "#"', async () => {
  const { page, errors } = await app.fresh();
  await tabFrom(page, 'schedule', 1);
  assert.equal((await focused(page))?.what, '立即测试');
  await page.keyboard.press('Enter');
  const now = await focused(page);
  assert.equal(now?.what, '18-25岁');
  assert.ok(now.ring, 'with its ring');
  assert.equal(await page.evaluate(() => location.hash), '');
  assert.equal(await page.textContent('#pageTitle'), '📋 风险评估');
  assert.deepEqual(errors, []);
});
