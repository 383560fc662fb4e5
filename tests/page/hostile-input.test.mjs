// Hostile text in every text field and every storage key: no script runs, every text is shown
// literally, what is stored is what was typed (trimmed where the feature trims), and damaged values
// are handled as for any other damage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { FENCE_PATH, ORIGIN, imagesSettled, restartWith, toastState } from './harness.mjs';
import { enterText, inPage, isWellFormed } from './raw-strings.mjs';
import { goTo, sharedApp, storedItems } from './session.mjs';

const app = sharedApp({ random: 0 });

// Every payload that could run script raises this canary; none may ever do so in the application.
const PWN = 'window.__pwned=(window.__pwned||0)+1';
const LONG_HEAD = `<img src=x onerror=${PWN}>`;

const HOSTILE = [
  { name: 'a script element', text: `<script>${PWN}</script>`, live: true },
  { name: 'an image error handler', text: `<img src=x onerror="${PWN}">`, live: true },
  { name: 'an svg image error handler', text: `<svg><image href="x" onerror="${PWN}"/></svg>`, live: true },
  { name: 'a details toggle handler', text: `<details open ontoggle="${PWN}">x</details>`, live: true },
  { name: 'an attribute break-out', text: `"'><img src=x onerror=${PWN}><vimora-x>`, live: true },
  { name: 'character references', text: '&amp; &lt;b&gt;x&lt;/b&gt; &#60;i&#62; &quot;&apos; &nbsp;&copy;&' },
  { name: 'quotes and backslashes', text: '\'"`‘’“”「」\\"\\\'\\\\ ${x} {{7*7}}' },
  { name: 'white space around and within', text: '\u3000\t\u00a0 \u2003<b>间\u200b隔</b>\ufeff\u2009x \u3000\u00a0\t' },
  { name: 'right-to-left marks and overrides', text: '\u202e<b>evil</b>\u202c \u200fمرحبا\u200e \u2067x\u2069\u061c' },
  { name: 'a 10,000-character line', text: (LONG_HEAD + '长A<&>'.repeat(2000)).slice(0, 10000), live: true },
  { name: 'lone surrogates', text: `\ud800<img src=x onerror=${PWN}>\udfff x\ud83d`, live: true },
];

const DEFAULT_REPLY = '感谢你的提问！作为AI健康顾问，我建议保持良好的生活习惯：规律作息、均衡饮食、适度运动、定期体检。如果有持续的不适症状，请务必就医咨询专业医生哦~ 🫀';

test('the table holds what it claims', () => {
  assert.equal(HOSTILE.find((h) => h.name.startsWith('a 10,000')).text.length, 10000);
  assert.equal(isWellFormed(HOSTILE.find((h) => h.name === 'lone surrogates').text), false);
  for (const { name, text } of HOSTILE) {
    assert.ok(!/[心猝预血运锻饮吃睡失]/.test(text), `${name}: no advisor keyword, so the default reply is due`);
  }
});

/**
 * Watches a page for any sign that hostile text was taken as markup: a request for anything but the
 * two documents (an image, a frame), and, per document, the canary and the elements a payload
 * brings with it.
 */
function watch(page) {
  const requests = [];
  page.on('request', (r) => {
    const { pathname } = new URL(r.url());
    if (!r.url().startsWith(ORIGIN) || !['/app.html', '/blank', '/', FENCE_PATH].includes(pathname)) requests.push(r.url());
  });
  const census = () => inPage(page, () => ({
    pwned: window.__pwned ?? 0,
    elements: ['script', 'img', 'svg', 'details', 'iframe', 'vimora-x']
      .map((tag) => `${tag}:${document.getElementsByTagName(tag).length}`).join(' '),
  }));
  let baseline;
  const inspect = async (what) => {
    assert.deepEqual(await census(), { pwned: 0, elements: baseline }, `${what}: nothing ran, no element was made`);
    assert.deepEqual(requests, [], `${what}: nothing was fetched`);
  };
  return {
    requests,
    /** Takes the element counts of a newly started document. */
    async start() { baseline = (await census()).elements; },
    /** Checks the current document at once: an element made from a payload shows up here. */
    check: inspect,
    /** Checks again once an image made from a payload would have failed to load. */
    async settle(what) {
      await imagesSettled(page);
      await inspect(what);
    },
  };
}

test('control: the payloads do run when they are taken as markup', async () => {
  const { page } = await app.fresh();
  const guard = watch(page);
  for (const { name, text } of HOSTILE.filter((h) => h.live)) {
    await inPage(page, (markup) => {
      window.__pwned = 0;
      const scratch = document.createElement('div');
      scratch.id = 'scratch';
      document.body.append(scratch);
      scratch.append(document.createRange().createContextualFragment(markup));
    }, text);
    // An image's error comes in real time, through the route in Node: waited for, not slept on.
    const deadline = Date.now() + 10000;
    while (await inPage(page, () => window.__pwned) < 1 && Date.now() < deadline) await sleep(25);
    assert.ok(await inPage(page, () => window.__pwned) >= 1, `${name} raises the canary`);
    await inPage(page, () => document.getElementById('scratch').remove());
  }
  assert.ok(guard.requests.some((url) => url === `${ORIGIN}/x`), 'an image made from a payload is fetched');
});

test('typed into the chat: shown trimmed and literally, answered, nothing runs', async () => {
  const { page, errors } = await app.fresh();
  const guard = watch(page);
  await guard.start();
  await goTo(page, 'chat');
  for (const { name, text } of HOSTILE) {
    await enterText(page, '#chatInput', text);
    assert.equal(await inPage(page, () => document.getElementById('chatInput').value), text, `${name}: the field holds it`);
    await page.locator('#chatInput').press('Enter');
    await page.clock.runFor(800);
    const [mine, answer] = await inPage(page, () => [...document.getElementById('chatMsgs').children].slice(-2)
      .map((b) => ({ className: b.className, text: b.textContent, elements: b.querySelectorAll('*').length })));
    assert.deepEqual(mine, { className: 'chat-msg user', text: text.trim(), elements: 0 }, name);
    assert.deepEqual(answer, { className: 'chat-msg ai', text: DEFAULT_REPLY, elements: 0 }, name);
    assert.equal(await inPage(page, () => document.getElementById('chatInput').value), '', `${name}: the field is emptied`);
    await guard.check(name);
  }
  await guard.settle('chat');
  assert.deepEqual(await storedItems(page), {});
  assert.deepEqual(errors, []);
});

test('typed as the emergency contact: stored trimmed, shown literally after the save and in the alarm', async () => {
  const { page, errors } = await app.fresh();
  const guard = watch(page);
  await guard.start();
  await goTo(page, 'sos');
  for (const { name, text } of HOSTILE) {
    const contact = text.trim();
    await enterText(page, '#emergencyContact', text);
    await inPage(page, () => document.querySelector('#page-sos .btn-save').click());
    assert.equal((await storedItems(page)).emergencyContact, contact, `${name}: stored as typed, trimmed`);
    assert.deepEqual(await inPage(page, () => {
      const line = document.getElementById('savedContact');
      return [line.textContent, line.querySelectorAll('*').length, document.getElementById('emergencyContact').value];
    }), [`✅ 已保存: ${contact}`, 0, text], `${name}: the line after the save; the field keeps the typed text`);
    assert.deepEqual(await toastState(page), { text: '联系人已保存', kind: 'toast success', shown: true }, name);
    await inPage(page, () => triggerSOS());
    assert.deepEqual(await toastState(page),
      { text: `🚨 SOS 已触发！拨打120 · 通知联系人 ${contact}`, kind: 'toast error', shown: true }, `${name}: the alarm`);
    await page.clock.runFor(5000);
    await guard.check(name);
  }
  await guard.settle('emergency contact');
  assert.deepEqual(errors, []);
});

test('typed into the interval field: stored as the field reports it, nothing runs', async () => {
  const { page, errors } = await app.fresh();
  const guard = watch(page);
  await guard.start();
  await goTo(page, 'reminders');
  const field = page.locator('#remindInterval');
  for (const { name, text } of HOSTILE.filter((h) => isWellFormed(h.text))) {
    // Key by key for two short texts; the others arrive as one insertion, as pasted text does.
    const byKeys = name === 'a script element' || name === 'character references';
    await field.fill('');
    if (byKeys) await field.pressSequentially(text);
    else await page.keyboard.insertText(text);
    const reported = await inPage(page, () => document.getElementById('remindInterval').value);
    await inPage(page, () => document.querySelector('#page-reminders .btn-save').click());
    const stored = await storedItems(page);
    assert.deepEqual([stored.remindInterval, stored.dndStart, stored.dndEnd], [reported, '22:00', '08:00'], name);
    await guard.check(name);
  }
  await guard.settle('interval field');
  assert.deepEqual(errors, []);
});

test('typed into the time fields: refused, each save stores what the fields report, nothing runs', async () => {
  const { page, errors } = await app.fresh();
  const guard = watch(page);
  await guard.start();
  const forms = [
    { page: 'reminders', fields: ['dndStart', 'dndEnd'], save: '#page-reminders .btn-save' },
    { page: 'schedule', fields: ['schWorkStart', 'schWorkEnd', 'schSleep', 'schWake'], save: '#page-schedule .btn-save' },
  ];
  for (const form of forms) {
    await goTo(page, form.page);
    const before = await inPage(page, (ids) => ids.map((id) => document.getElementById(id).value), form.fields);
    for (const { name, text } of HOSTILE.filter((h) => isWellFormed(h.text) && h.text.length < 200)) {
      for (const id of form.fields) {
        await page.locator(`#${id}`).focus();
        await page.keyboard.insertText(text);
      }
      const reported = await inPage(page, (ids) => ids.map((id) => document.getElementById(id).value), form.fields);
      await inPage(page, (sel) => document.querySelector(sel).click(), form.save);
      const stored = await storedItems(page);
      const saved = form.page === 'reminders' ? [stored.dndStart, stored.dndEnd]
        : Object.values(JSON.parse(stored.schedule)).slice(0, 4);
      assert.deepEqual(reported, before, `${form.page}, ${name}: a time field takes no text`);
      assert.deepEqual(saved, reported, `${form.page}, ${name}: stored as reported`);
      await guard.check(`${form.page}, ${name}`);
    }
  }
  await guard.settle('time fields');
  assert.deepEqual(errors, []);
});

/** What start-up made of the stored values, read from the pages that show them. */
function restored(page) {
  return inPage(page, () => {
    const el = (id) => document.getElementById(id);
    const card = el('scheduleStatus');
    const grid = [...card.querySelectorAll('*')].find((e) => getComputedStyle(e).display === 'grid');
    const plain = (e) => [e.textContent, e.querySelectorAll('*').length];
    return {
      savedContact: plain(el('savedContact')),
      riskSummary: plain(el('riskSummary')),
      fields: ['remindInterval', 'dndStart', 'dndEnd', 'schWorkStart', 'schWorkEnd', 'schSleep', 'schWake']
        .map((id) => el(id).value),
      cells: grid ? [...grid.children].map(plain) : null,
      modeLine: grid ? plain(grid.nextElementSibling) : null,
      summary: card.textContent,
    };
  });
}

test('written into every key before start-up: shown literally where shown, refused by time and number fields', async () => {
  const { page, errors } = await app.fresh();
  const guard = watch(page);
  for (const { name, text } of HOSTILE) {
    const record = { workStart: text, workEnd: text, sleep: text, wake: text, mode: text };
    const logged = await restartWith(page, {
      emergencyContact: text, remindInterval: text, dndStart: text, dndEnd: text,
      riskLevel: text, riskScore: text, schedule: JSON.stringify(record),
    });
    await guard.start();
    const view = await restored(page);
    assert.deepEqual(view.savedContact, [`✅ ${text}`, 0], `${name}: contact line`);
    assert.deepEqual(view.riskSummary, [`${text} · 得分 ${text}/24`, 0], `${name}: risk line`);
    assert.deepEqual(view.fields, ['', '', '', '', '', '', ''], `${name}: no field takes a text that is no number or time`);
    assert.deepEqual(view.cells, [`🌅 上班: ${text}`, `🌆 下班: ${text}`, `😴 入睡: ${text}`, `⏰ 起床: ${text}`]
      .map((cell) => [cell, 1]), `${name}: summary cells`);
    assert.deepEqual(view.modeLine, [`📊 当前模式: ${text}`, 0], `${name}: mode line`);
    await inPage(page, () => triggerSOS());
    assert.equal((await toastState(page)).text, `🚨 SOS 已触发！拨打120 · 通知联系人 ${text}`, `${name}: the alarm`);
    await page.clock.runFor(5000);
    await guard.settle(`${name}, stored`);
    assert.deepEqual(logged, [], `${name}: nothing logged`);
  }
  assert.deepEqual(errors, []);
});

test('written raw as the schedule: damaged, dropped silently, the form keeps its defaults', async () => {
  const { page, errors } = await app.fresh();
  const guard = watch(page);
  for (const { name, text } of HOSTILE) {
    const logged = await restartWith(page, { schedule: text });
    await guard.start();
    const view = await restored(page);
    assert.deepEqual(view.fields.slice(3), ['09:00', '18:00', '23:00', '07:00'], name);
    assert.equal(await inPage(page, () => document.getElementById('schMode').value), 'normal', name);
    assert.equal(view.summary, '', `${name}: the summary stays empty`);
    assert.equal((await toastState(page)).shown, false, `${name}: no message`);
    assert.deepEqual(logged, [], `${name}: nothing logged`);
    await guard.settle(`${name}, raw schedule`);
    assert.equal((await storedItems(page)).schedule, text, `${name}: left as it was until the next save`);
  }
  assert.deepEqual(errors, []);
});
