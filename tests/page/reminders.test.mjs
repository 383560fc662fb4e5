// Reminders page: the five built-in reminders with in-memory switches, and the three settings that
// are saved to page storage and loaded back at start-up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, restartWith, storageOf, toastState, REMINDER_KEYS as KEYS } from './harness.mjs';
import { enterPage, spyOnStorage, storageCalls } from './lib-features.mjs';

/** The page's own table of reminders as it stands, a copy. */
function records(page) {
  return page.evaluate(() => reminders.map((r) => ({ ...r })));
}

/** The rows of the list as drawn, read through the classes the page gives them. */
function rows(page) {
  return page.evaluate(() => [...document.getElementById('reminderList').children].map((row) => {
    const toggle = row.querySelector('.ri-toggle > .toggle');
    return {
      cls: row.className,
      icon: row.querySelector(':scope > .ri-icon')?.textContent,
      title: row.querySelector(':scope > .ri-info > .ri-title')?.textContent,
      desc: row.querySelector(':scope > .ri-info > .ri-desc')?.textContent,
      on: toggle ? toggle.classList.contains('on') : undefined,
    };
  }));
}
const drawn = (records) => records.map(({ icon, title, desc, on }) => ({ cls: 'reminder-item', icon, title, desc, on }));
/** The records with the switches at the given positions flipped. */
const switched = (list, ...at) => list.map((r, i) => (at.includes(i) ? { ...r, on: !r.on } : r));

function fields(page) {
  return page.evaluate((keys) => keys.map((k) => document.getElementById(k).value), KEYS);
}

async function fillFields(page, values) {
  for (const [i, k] of KEYS.entries()) await page.locator(`#${k}`).fill(values[i]);
}

test('the list shows the five reminders of the page\'s table in order, each switch on or off as its record says', async (t) => {
  const { page, errors } = await openApp(t);
  const builtIn = await records(page);
  assert.equal(builtIn.length, 5);
  assert.ok(builtIn.some((r) => r.on) && builtIn.some((r) => !r.on), 'a switch on and one off at start, so both are seen drawn');
  await enterPage(page, 'reminders');
  assert.deepEqual(await rows(page), drawn(builtIn));
  const controls = await page.evaluate(() => [...document.querySelectorAll('#reminderList .toggle')]
    .map((el) => `${el.tagName}:${el.tabIndex}`));
  assert.deepEqual(controls, Array(5).fill('DIV:0'), 'plain elements in the keyboard\'s tab order');
  const settings = await page.evaluate((ids) => ids.map((id) => {
    const el = document.getElementById(id);
    return [el.type, el.min, el.max, el.closest('.sched-item').querySelector('label').textContent];
  }), KEYS);
  assert.deepEqual(settings, [
    ['number', '15', '120', '⏱️ 提醒间隔 (分钟)'],
    ['time', '', '', '🔕 免打扰开始'],
    ['time', '', '', '🔔 免打扰结束'],
  ]);
  assert.equal(await page.locator('#page-reminders .btn-save').textContent(), '保存提醒设置');
  assert.deepEqual(await fields(page), ['45', '22:00', '08:00']);
  assert.deepEqual(errors, []);
});

test('switches flip in memory only: they survive leaving the page, are never stored, and reset at relaunch', async (t) => {
  const { page } = await openApp(t);
  const builtIn = await records(page);
  await enterPage(page, 'reminders');
  const toggle = (i) => page.locator('#reminderList .toggle').nth(i).click();
  await toggle(4);
  await toggle(0);
  const flipped = switched(builtIn, 0, 4);
  assert.deepEqual(await rows(page), drawn(flipped));
  assert.deepEqual(await records(page), flipped);

  // Clicking elsewhere on a row does nothing.
  await page.locator('#reminderList .ri-title').nth(1).click();
  await page.locator('#reminderList .ri-icon').nth(2).click();
  assert.deepEqual(await rows(page), drawn(flipped));

  await toggle(4); // back off
  await toggle(4); // on again
  await enterPage(page, 'dashboard');
  await enterPage(page, 'reminders');
  assert.deepEqual(await rows(page), drawn(flipped));
  assert.deepEqual(await toastState(page), { text: '', kind: 'toast', shown: false }, 'no toast for a switch');
  assert.deepEqual(await storageOf(page), {});

  await restartWith(page);
  await enterPage(page, 'reminders');
  assert.deepEqual(await rows(page), drawn(builtIn));
});

test('toggleReminder ignores an unknown id and entering the page redraws from the records', async (t) => {
  const { page, errors } = await openApp(t);
  const builtIn = await records(page);
  await enterPage(page, 'reminders');
  await page.evaluate(() => toggleReminder(Math.max(...reminders.map((r) => r.id)) + 1));
  assert.deepEqual(await rows(page), drawn(builtIn));
  await page.evaluate(() => { reminders[2].on = !reminders[2].on; });
  await enterPage(page, 'reminders');
  assert.deepEqual(await rows(page), drawn(switched(builtIn, 2)));
  assert.deepEqual(errors, []);
});

test('saveReminders stores exactly what the fields report, in order, and they come back at relaunch', async (t) => {
  const cases = [
    { typed: ['30', '23:30', '07:15'], restored: ['30', '23:30', '07:15'] },
    { typed: ['5', '22:00', '08:00'], restored: ['5', '22:00', '08:00'] },
    { typed: ['500', '00:00', '23:59'], restored: ['500', '00:00', '23:59'] },
    { typed: ['45.5', '12:00', '12:00'], restored: ['45.5', '12:00', '12:00'] },
    { typed: ['', '', ''], restored: ['45', '22:00', '08:00'] },
    { typed: ['', '21:00', ''], restored: ['45', '21:00', '08:00'] },
  ];
  const { page, context } = await openApp(t);
  await spyOnStorage(context);
  for (const c of cases) {
    await t.test(c.typed.join(' | '), async () => {
      await restartWith(page, {});
      await enterPage(page, 'reminders');
      await fillFields(page, c.typed);
      assert.deepEqual(await fields(page), c.typed, 'the fields report what was typed');
      await page.evaluate(() => { window.__storageCalls.length = 0; });
      await page.locator('#page-reminders .btn-save').click();
      assert.deepEqual(await storageCalls(page), KEYS.map((k, i) => ['set', k, c.typed[i]]));
      assert.deepEqual(await storageOf(page), Object.fromEntries(KEYS.map((k, i) => [k, c.typed[i]])));
      assert.deepEqual(await toastState(page), { text: '提醒设置已保存', kind: 'toast success', shown: true });
      assert.deepEqual(await fields(page), c.typed, 'saving leaves the fields alone');

      await restartWith(page);
      assert.deepEqual(await fields(page), c.restored);
    });
  }
});

test('changing and saving the interval changes no description', async (t) => {
  const { page } = await openApp(t);
  await enterPage(page, 'reminders');
  const before = await rows(page);
  await page.locator('#remindInterval').fill('90');
  await page.locator('#page-reminders .btn-save').click();
  await enterPage(page, 'reminders');
  assert.deepEqual(await rows(page), before);
});

test('start-up loads the stored settings; empty values keep the defaults and invalid ones leave fields empty', async (t) => {
  const cases = [
    { name: 'nothing stored', storage: {}, shown: ['45', '22:00', '08:00'] },
    { name: 'all stored', storage: { remindInterval: '60', dndStart: '23:15', dndEnd: '06:45' }, shown: ['60', '23:15', '06:45'] },
    { name: 'out of range and fraction', storage: { remindInterval: '7.25', dndStart: '00:00', dndEnd: '23:59' }, shown: ['7.25', '00:00', '23:59'] },
    { name: 'empty values', storage: { remindInterval: '', dndStart: '', dndEnd: '' }, shown: ['45', '22:00', '08:00'] },
    { name: 'only one stored', storage: { dndEnd: '09:30' }, shown: ['45', '22:00', '09:30'] },
    { name: 'not a number, not times', storage: { remindInterval: 'abc', dndStart: '25:00', dndEnd: '8:00' }, shown: ['', '', ''] },
    { name: 'markup', storage: { remindInterval: '<b>1</b>', dndStart: '<img src=x>', dndEnd: '&amp;' }, shown: ['', '', ''] },
  ];
  const { page, context, errors } = await openApp(t);
  await spyOnStorage(context);
  for (const c of cases) {
    await t.test(c.name, async () => {
      await restartWith(page, c.storage);
      assert.deepEqual(await fields(page), c.shown);
      // The loader runs twice at start-up, reading each key each time, and writes nothing.
      const calls = (await storageCalls(page)).filter((call) => call[0] !== 'get' || KEYS.includes(call[1]));
      assert.deepEqual(calls, [...KEYS, ...KEYS].map((k) => ['get', k]));
      // Running it again by hand changes nothing either.
      await page.evaluate(() => loadRemindSettings());
      assert.deepEqual(await fields(page), c.shown);
      assert.deepEqual(await storageOf(page), c.storage);
      assert.deepEqual(errors, []);
    });
  }
});
