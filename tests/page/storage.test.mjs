// Page storage in general: defaults on a new profile, what start-up reads and never writes, the seven
// keys and two operations, and the rule that an empty value counts as absent.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, storageOf, PAGES, FULL_STORE, REMINDER_KEYS, STORAGE_KEYS as KEYS } from './harness.mjs';
import { SCHEDULE_NOT_SET } from '../shared/app-facts.mjs';

// Every key but the risk score, which is read only beside a risk level.
const READ_ALWAYS = KEYS.filter((k) => k !== 'riskScore');

const DEFAULTS = {
  savedContact: '',
  contactField: '',
  remindInterval: '45',
  dndStart: '22:00',
  dndEnd: '08:00',
  riskSummary: '尚未评估，立即测试',
  riskLink: '立即测试',
  schedule: ['09:00', '18:00', '23:00', '07:00', 'normal'],
  scheduleStatus: SCHEDULE_NOT_SET,
};

const shownSettings = (page) => page.evaluate(() => {
  const el = (id) => document.getElementById(id);
  return {
    savedContact: el('savedContact').textContent,
    contactField: el('emergencyContact').value,
    remindInterval: el('remindInterval').value,
    dndStart: el('dndStart').value,
    dndEnd: el('dndEnd').value,
    riskSummary: el('riskSummary').textContent,
    riskLink: el('riskSummary').querySelector('a')?.textContent,
    schedule: ['schWorkStart', 'schWorkEnd', 'schSleep', 'schWake', 'schMode'].map((id) => el(id).value),
    scheduleStatus: el('scheduleStatus').textContent,
  };
});

const storageCalls = (page) => page.evaluate(() => window.__storageLog);

test('first launch on an empty store: every feature shows its defaults and the alarm names 未设置', async (t) => {
  const { page, errors } = await openApp(t, { spyStorage: true });
  assert.deepEqual(await shownSettings(page), DEFAULTS);
  await page.evaluate(() => triggerSOS());
  assert.equal(await page.textContent('#toast'), '🚨 SOS 已触发！拨打120 · 通知联系人 未设置');
  assert.deepEqual(await storageOf(page), {});
  assert.deepEqual(errors, []);
});

// The presence rule: a key that holds the empty string is read exactly as an absent key.
for (const key of READ_ALWAYS) {
  test(`an empty ${key} counts as absent: the defaults are shown`, async (t) => {
    const storage = key === 'riskLevel' ? { riskLevel: '', riskScore: '12' } : { [key]: '' };
    const { page, errors } = await openApp(t, { storage, spyStorage: true });
    assert.deepEqual(await shownSettings(page), DEFAULTS);
    if (key === 'riskLevel') {
      assert.equal((await storageCalls(page)).some(([, k]) => k === 'riskScore'), false, 'riskScore is read only beside a risk level');
    }
    if (key === 'emergencyContact') {
      await page.evaluate(() => triggerSOS());
      assert.equal(await page.textContent('#toast'), '🚨 SOS 已触发！拨打120 · 通知联系人 未设置');
    }
    assert.deepEqual(await storageOf(page), storage);
    assert.deepEqual(errors, []);
  });
}

// Start-up reads the keys in the order of the list; riskScore only when a risk level is there.
for (const [name, storage, order] of [
  ['an empty store', {}, READ_ALWAYS],
  ['a store with every key', FULL_STORE, KEYS],
  ['a risk score without a level', { riskScore: '9' }, READ_ALWAYS],
]) {
  test(`start-up with ${name} reads the keys in order and writes nothing`, async (t) => {
    const { page } = await openApp(t, { storage, spyStorage: true });
    const calls = await storageCalls(page);
    assert.deepEqual([...new Set(calls.map((c) => c[0]))], ['getItem']);
    const keys = calls.map((c) => c[1]);
    assert.deepEqual([...new Set(keys)], order);
    // the first pass reads each key once in list order; initApp then reads the reminder settings
    // and the schedule again, in that order
    const firstSchedule = keys.indexOf('schedule');
    assert.deepEqual(keys.slice(0, firstSchedule + 1), order);
    const again = keys.slice(firstSchedule + 1);
    const lastReminderRead = Math.max(...REMINDER_KEYS.map((k) => again.lastIndexOf(k)));
    assert.ok(REMINDER_KEYS.every((k) => again.includes(k)), `second reads: ${again}`);
    assert.ok(again.lastIndexOf('schedule') > lastReminderRead, `second reads: ${again}`);
    assert.ok(again.every((k) => [...REMINDER_KEYS, 'schedule'].includes(k)), `second reads: ${again}`);
  });
}

for (const [name, storage] of [['an empty store', {}], ['a store with every key', FULL_STORE]]) {
  test(`with ${name}, start-up, timers and visits to every page write nothing`, async (t) => {
    const { page } = await openApp(t, { storage, spyStorage: true });
    for (const { id } of PAGES) {
      await page.click(`.nav-item[data-page="${id}"]`);
      await page.clock.runFor(2000);
    }
    const calls = await storageCalls(page);
    assert.deepEqual(calls.filter(([m]) => m !== 'getItem'), []);
    assert.deepEqual(await storageOf(page), storage);
  });
}

test('a whole session uses only getItem and setItem on the seven keys, each group written together', async (t) => {
  const { page, errors } = await openApp(t, { storage: FULL_STORE, spyStorage: true });
  await page.click('.nav-item[data-page="sos"]');
  await page.fill('#emergencyContact', '  13911112222 ');
  await page.getByRole('button', { name: '保存联系人' }).click();
  await page.evaluate(() => triggerSOS());
  await page.clock.runFor(5000);
  await page.click('.nav-item[data-page="reminders"]');
  await page.fill('#remindInterval', '60');
  await page.locator('#reminderList .toggle').first().click();
  await page.getByRole('button', { name: '保存提醒设置' }).click();
  await page.click('.nav-item[data-page="quiz"]');
  for (let i = 0; i < 8; i++) await page.locator('#quizOpts .quiz-opt').last().click();
  await page.click('.nav-item[data-page="schedule"]');
  await page.selectOption('#schMode', 'weekend');
  await page.getByRole('button', { name: '💾 保存作息' }).click();
  await page.click('.nav-item[data-page="chat"]');
  await page.fill('#chatInput', '心率');
  await page.keyboard.press('Enter');
  await page.clock.runFor(3000);

  const calls = await storageCalls(page);
  assert.deepEqual([...new Set(calls.map(([m]) => m))].sort(), ['getItem', 'setItem']);
  assert.deepEqual(calls.filter(([, k]) => !KEYS.includes(k)), []);
  // saved in this session's order, which is also the keys' own
  assert.deepEqual(calls.filter(([m]) => m === 'setItem').map(([, k]) => k), KEYS);
  assert.deepEqual(Object.keys(await storageOf(page)).sort(), [...KEYS].sort());
  assert.deepEqual(errors, []);
});
