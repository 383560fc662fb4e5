// Daily schedule: the form and its defaults, the stored record, the summary card, the restore at
// start-up and what happens to a stored value damaged outside the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inPage } from './raw-strings.mjs';
import { restartWith, toastState } from './harness.mjs';
import { goTo, sharedApp, storedItems } from './session.mjs';
import { THEME, rgb } from '../shared/theme.mjs';
import { DAMAGED_SCHEDULES, SCHEDULE_NOT_SET as NOT_SET } from '../shared/app-facts.mjs';

const app = sharedApp();

const DEFAULTS = { workStart: '09:00', workEnd: '18:00', sleep: '23:00', wake: '07:00', mode: 'normal' };
const MODE_LABELS = { normal: '标准模式', overtime: '加班模式', weekend: '周末模式' };
const FIELD_OF = { workStart: 'schWorkStart', workEnd: 'schWorkEnd', sleep: 'schSleep', wake: 'schWake', mode: 'schMode' };

/** What the schedule page shows: field values and the summary card, read structurally. */
function scheduleView(page) {
  return inPage(page, () => {
    const value = (id) => document.getElementById(id).value;
    const select = document.getElementById('schMode');
    const card = document.getElementById('scheduleStatus');
    const bold = (e) => Number(getComputedStyle(e).fontWeight) >= 600;
    const grid = [...card.querySelectorAll('*')].find((e) => getComputedStyle(e).display === 'grid');
    const header = card.querySelector('.card-header');
    const modeLine = grid && grid.nextElementSibling;
    return {
      fields: {
        workStart: value('schWorkStart'), workEnd: value('schWorkEnd'), sleep: value('schSleep'),
        wake: value('schWake'), mode: select.value,
      },
      modeShown: select.selectedIndex >= 0 ? select.options[select.selectedIndex].text : null,
      summary: {
        text: card.textContent,
        elementCount: card.querySelectorAll('*').length,
        icon: header && header.querySelector('.chi') ? header.querySelector('.chi').textContent : null,
        title: header ? [...header.childNodes].filter((n) => !(n.classList && n.classList.contains('chi')))
          .map((n) => n.textContent).join('').trim() : null,
        cells: grid ? [...grid.children].map((c) => ({
          text: c.textContent,
          bold: [...c.querySelectorAll('*')].filter(bold).map((e) => e.textContent),
          elementCount: c.querySelectorAll('*').length,
        })) : null,
        modeLine: modeLine ? modeLine.textContent : null,
      },
    };
  });
}

function cellsFor(s) {
  return [
    { text: `🌅 上班: ${s.workStart}`, bold: [s.workStart], elementCount: 1 },
    { text: `🌆 下班: ${s.workEnd}`, bold: [s.workEnd], elementCount: 1 },
    { text: `😴 入睡: ${s.sleep}`, bold: [s.sleep], elementCount: 1 },
    { text: `⏰ 起床: ${s.wake}`, bold: [s.wake], elementCount: 1 },
  ];
}

function assertSummaryShows(view, s, label) {
  assert.equal(view.summary.icon, '📋');
  assert.equal(view.summary.title, '当前作息状态');
  assert.deepEqual(view.summary.cells, cellsFor(s));
  assert.equal(view.summary.modeLine, `📊 当前模式: ${label}`);
}

function assertNotSet(view) {
  assert.equal(view.summary.text, NOT_SET);
  assert.equal(view.summary.elementCount, 0, 'the not-set text is plain text');
}

async function fillForm(page, s) {
  for (const member of ['workStart', 'workEnd', 'sleep', 'wake']) {
    await page.locator(`#${FIELD_OF[member]}`).fill(s[member]);
  }
  await page.locator('#schMode').selectOption(s.mode);
}

async function save(page) {
  await page.locator('#page-schedule .btn-save').click();
}

test('first launch: labelled form with its defaults, three modes in order, the not-set summary', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'schedule');
  const form = await inPage(page, () => {
    const section = document.getElementById('page-schedule');
    const header = section.querySelector('.card .card-header');
    return {
      header: header.textContent.replace(/\s+/g, ' ').trim(),
      icon: header.querySelector('.chi').textContent,
      labels: [...section.querySelectorAll('.sched-item label')].map((l) => l.textContent),
      fieldsInItems: [...section.querySelectorAll('.sched-item')].map((i) => i.querySelector('input,select').id),
      types: ['schWorkStart', 'schWorkEnd', 'schSleep', 'schWake'].map((id) => document.getElementById(id).type),
      options: [...document.getElementById('schMode').options].map((o) => [o.value, o.text]),
      button: section.querySelector('.btn-save').textContent,
    };
  });
  assert.deepEqual(form, {
    header: '📅 我的作息',
    icon: '📅',
    labels: ['🌅 上班时间', '🌆 下班时间', '😴 睡觉时间', '⏰ 起床时间', '📊 工作模式'],
    fieldsInItems: ['schWorkStart', 'schWorkEnd', 'schSleep', 'schWake', 'schMode'],
    types: ['time', 'time', 'time', 'time'],
    options: [['normal', '标准模式'], ['overtime', '加班模式'], ['weekend', '周末模式']],
    button: '💾 保存作息',
  });
  const view = await scheduleView(page);
  assert.deepEqual(view.fields, DEFAULTS);
  assert.equal(view.modeShown, '标准模式');
  assertNotSet(view);
  assert.deepEqual(await storedItems(page), {}, 'nothing is stored before a save');
  assert.deepEqual(errors, []);
});

test('saving stores the form as compact JSON in member order, toasts and redraws the summary', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'schedule');
  const cases = [
    { name: 'the defaults', s: DEFAULTS },
    { name: 'overtime, late hours', s: { workStart: '10:30', workEnd: '23:45', sleep: '01:15', wake: '09:05', mode: 'overtime' } },
    { name: 'weekend, times in any order', s: { workStart: '18:00', workEnd: '08:00', sleep: '06:00', wake: '22:00', mode: 'weekend' } },
    { name: 'midnight and one minute to it', s: { workStart: '00:00', workEnd: '23:59', sleep: '00:00', wake: '00:00', mode: 'normal' } },
  ];
  for (const { name, s } of cases) {
    await fillForm(page, s);
    await save(page);
    const stored = await storedItems(page);
    assert.equal(stored.schedule,
      `{"workStart":"${s.workStart}","workEnd":"${s.workEnd}","sleep":"${s.sleep}","wake":"${s.wake}","mode":"${s.mode}"}`, name);
    assert.deepEqual(Object.keys(stored), ['schedule'], `${name}: only the schedule key is written`);
    assert.deepEqual(await toastState(page), { text: '作息已保存', kind: 'toast success', shown: true }, name);
    const view = await scheduleView(page);
    assertSummaryShows(view, s, MODE_LABELS[s.mode]);
    assert.deepEqual(view.fields, s, `${name}: the form keeps what was entered`);
    await page.clock.runFor(3000); // let the toast go, so the next save shows its own
  }
  // How the summary reads: under the form and as wide, its four times in two equal columns, the mode
  // in the accent colour.
  const looks = await inPage(page, () => {
    const card = document.getElementById('scheduleStatus');
    const form = card.previousElementSibling;
    const grid = [...card.querySelectorAll('*')].find((e) => getComputedStyle(e).display === 'grid');
    const [a, b, c] = [...grid.children].map((e) => e.getBoundingClientRect());
    const [box, formBox] = [card.getBoundingClientRect(), form.getBoundingClientRect()];
    return {
      underTheForm: box.top >= formBox.bottom && box.left === formBox.left && box.width === formBox.width,
      columns: [a.top === b.top && a.left < b.left && c.top > a.top, Math.abs(a.width - b.width) < 1],
      mode: getComputedStyle(grid.nextElementSibling).color,
    };
  });
  assert.deepEqual(looks.underTheForm, true);
  assert.deepEqual(looks.columns, [true, true], 'two equal columns');
  assert.equal(looks.mode, rgb(THEME.green));
  assert.deepEqual(errors, []);
});

test('a cleared work start is saved, yet the summary reads not set; a restart restores the rest', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'schedule');
  const s = { workStart: '', workEnd: '17:30', sleep: '22:45', wake: '06:40', mode: 'weekend' };
  await fillForm(page, s);
  await save(page);
  assert.equal((await storedItems(page)).schedule,
    '{"workStart":"","workEnd":"17:30","sleep":"22:45","wake":"06:40","mode":"weekend"}');
  assert.deepEqual(await toastState(page), { text: '作息已保存', kind: 'toast success', shown: true });
  assertNotSet(await scheduleView(page));

  await restartWith(page);
  const view = await scheduleView(page);
  assert.deepEqual(view.fields, { ...s, workStart: '09:00' });
  assert.equal(view.modeShown, '周末模式');
  assertNotSet(view);
  assert.deepEqual(errors, []);
});

test('a cleared sleep time: the summary shows it empty, before and after a restart, and the field 23:00', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'schedule');
  const s = { workStart: '08:30', workEnd: '17:00', sleep: '', wake: '06:00', mode: 'normal' };
  await fillForm(page, s);
  await save(page);
  assertSummaryShows(await scheduleView(page), s, '标准模式');

  await restartWith(page);
  const view = await scheduleView(page);
  assert.deepEqual(view.fields, { ...s, sleep: '23:00' });
  assertSummaryShows(view, s, '标准模式');
  assert.deepEqual(errors, []);
});

test('a stored schedule fills the form and the summary at start-up, each mode', async () => {
  const { page, errors } = await app.fresh();
  const cases = [
    { workStart: '07:15', workEnd: '21:40', sleep: '00:30', wake: '06:50', mode: 'overtime' },
    { workStart: '11:00', workEnd: '15:00', sleep: '02:00', wake: '10:00', mode: 'weekend' },
    { workStart: '08:00', workEnd: '17:00', sleep: '22:30', wake: '06:30', mode: 'normal' },
  ];
  for (const s of cases) {
    const logged = await restartWith(page, { schedule: JSON.stringify(s) });
    const view = await scheduleView(page);
    assert.deepEqual(view.fields, s);
    assert.equal(view.modeShown, MODE_LABELS[s.mode]);
    assertSummaryShows(view, s, MODE_LABELS[s.mode]);
    assert.equal((await toastState(page)).shown, false, 'a restore shows no toast');
    assert.deepEqual(logged, []);
  }
  assert.deepEqual(errors, []);
});

test('damaged stored values: no message, the form keeps its defaults, the summary as the value allows', async () => {
  const { page, errors } = await app.fresh();
  for (const { name, value, summary } of DAMAGED_SCHEDULES) {
    const logged = await restartWith(page, { schedule: value });
    const view = await scheduleView(page);
    assert.deepEqual(view.fields, DEFAULTS, name);
    if (summary === '') {
      assert.equal(view.summary.text, '', `${name}: the summary stays empty`);
      assert.equal(view.summary.elementCount, 0, name);
    } else {
      assertNotSet(view);
    }
    assert.equal((await toastState(page)).shown, false, `${name}: no message`);
    assert.deepEqual(logged, [], `${name}: nothing logged`);
    assert.equal((await storedItems(page)).schedule, value, `${name}: the stored value is left alone`);
  }
  assert.deepEqual(errors, []);
});

test('stored objects with members missing or an unknown mode restore what they hold', async () => {
  const { page, errors } = await app.fresh();
  // A member that is missing or empty leaves its field alone; a set schedule needs its work start.
  const notSet = [
    { name: 'only wake and mode', stored: { wake: '06:30', mode: 'weekend' }, fields: { ...DEFAULTS, wake: '06:30', mode: 'weekend' } },
    { name: 'empty members', stored: { workStart: '', workEnd: '', sleep: '21:00', wake: '', mode: '' }, fields: { ...DEFAULTS, sleep: '21:00' } },
  ];
  for (const { name, stored, fields } of notSet) {
    await restartWith(page, { schedule: JSON.stringify(stored) });
    const view = await scheduleView(page);
    assert.deepEqual(view.fields, fields, name);
    assertNotSet(view);
  }

  await restartWith(page, { schedule: JSON.stringify({ workStart: '08:15', mode: 'overtime' }) });
  let view = await scheduleView(page);
  assert.deepEqual(view.fields, { ...DEFAULTS, workStart: '08:15', mode: 'overtime' });
  assert.equal(view.summary.cells[0].text, '🌅 上班: 08:15', 'a work start alone makes the schedule set');
  assert.equal(view.summary.modeLine, '📊 当前模式: 加班模式');

  const odd = { workStart: '09:30', workEnd: '18:30', sleep: '23:30', wake: '07:30', mode: 'holiday' };
  await restartWith(page, { schedule: JSON.stringify(odd) });
  view = await scheduleView(page);
  assert.deepEqual({ ...view.fields, mode: undefined }, { ...odd, mode: undefined });
  assertSummaryShows(view, odd, 'holiday');
  assert.deepEqual(errors, []);
});

test('stored texts are shown as stored: markup as plain text, no reformatting; invalid times empty their fields', async () => {
  const { page, errors } = await app.fresh();
  const s = { workStart: '<b>8</b> & &amp;', workEnd: '9:5', sleep: '23:00', wake: '<img src=x>', mode: '<i>轮班</i>' };
  await restartWith(page, { schedule: JSON.stringify(s) });
  const view = await scheduleView(page);
  assertSummaryShows(view, s, '<i>轮班</i>');
  assert.equal(await page.locator('#scheduleStatus img, #scheduleStatus i').count(), 0);
  assert.deepEqual({ ...view.fields, mode: undefined },
    { workStart: '', workEnd: '', sleep: '23:00', wake: '', mode: undefined },
    'a text that is not a time leaves a time field empty');
  assert.deepEqual(errors, []);
});

test('a failure after start-up is dropped: the summary and the form stay; the next save overwrites', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'schedule');
  const s = { workStart: '08:45', workEnd: '18:15', sleep: '23:10', wake: '07:20', mode: 'overtime' };
  await fillForm(page, s);
  await save(page);
  for (const damaged of ['{oops', 'null']) {
    const thrown = await inPage(page, (value) => {
      localStorage.setItem('schedule', value);
      try { showScheduleStatus(); loadSchedule(); return null; } catch (e) { return String(e); }
    }, damaged);
    assert.equal(thrown, null, `${damaged}: the routines drop the failure`);
    const view = await scheduleView(page);
    assert.deepEqual(view.fields, s, `${damaged}: the form keeps what it shows`);
    assertSummaryShows(view, s, '加班模式');
  }
  const next = { ...s, mode: 'normal', wake: '06:05' };
  await fillForm(page, next);
  await save(page);
  assert.equal((await storedItems(page)).schedule,
    '{"workStart":"08:45","workEnd":"18:15","sleep":"23:10","wake":"06:05","mode":"normal"}');
  assertSummaryShows(await scheduleView(page), next, '标准模式');
  assert.deepEqual(errors, []);
});

// Only reading the stored value is guarded. A fault anywhere else must surface, not leave the card
// empty: here the drawing code is broken on purpose, then the store refuses to be read.
test('a fault in the drawing code shows; a store that cannot be read is dropped like a damaged value', async () => {
  const { page, errors } = await app.fresh({ schedule: '{"workStart":"08:45","workEnd":"18:15","sleep":"23:10","wake":"07:20","mode":"overtime"}' });
  const shown = await scheduleView(page);
  const faults = await inPage(page, () => {
    const kept = [textOrEmpty, scheduleModes.find];
    const outcome = (f) => { try { f(); return 'no error'; } catch (e) { return e.message; } };
    textOrEmpty = () => { throw new Error('a bug in the summary'); };
    const summary = [outcome(showScheduleStatus), outcome(loadSchedule)];
    [textOrEmpty] = kept;
    scheduleModes.find = () => { throw new Error('a bug in the mode lookup'); };
    const mode = outcome(showScheduleStatus);
    scheduleModes.find = kept[1];
    const getItem = Storage.prototype.getItem;
    Storage.prototype.getItem = () => { throw new DOMException('storage is off', 'SecurityError'); };
    const unreadable = [outcome(showScheduleStatus), outcome(loadSchedule)];
    Storage.prototype.getItem = getItem;
    return { summary, mode, unreadable };
  });
  assert.deepEqual(faults, {
    summary: ['a bug in the summary', 'a bug in the summary'],
    mode: 'a bug in the mode lookup',
    unreadable: ['no error', 'no error'],
  });
  assert.deepEqual(await scheduleView(page), shown, 'an unreadable store leaves the form and the card as they were');
  assert.deepEqual(errors, []);
});

test('an unsaved change is lost at the next start', async () => {
  const { page } = await app.fresh({ schedule: JSON.stringify({ ...DEFAULTS, wake: '06:00' }) });
  await goTo(page, 'schedule');
  await fillForm(page, { workStart: '10:00', workEnd: '19:00', sleep: '01:00', wake: '09:00', mode: 'weekend' });
  await restartWith(page);
  const view = await scheduleView(page);
  assert.deepEqual(view.fields, { ...DEFAULTS, wake: '06:00' });
  assertSummaryShows(view, { ...DEFAULTS, wake: '06:00' }, '标准模式');
});
