// What the pages save in one run of the real program and show in the next: the emergency contact,
// the reminder settings, the last assessment's risk line and the daily schedule. The first run
// saves through real typing and clicks, quits with Escape from a text field and has its whole
// process group killed at once, as a desktop session does; the second run reads it all back and
// raises the SOS alarm with a real press-and-hold.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeProfile, startDisplay, teardown } from './lib/harness.mjs';
import { openApp } from './support/app.mjs';

// Markup and an ampersand in the contact must come back as the same characters, never as elements;
// the spaces around it (the ideographic one included) are not part of what is saved.
const CONTACT = '<b>妈妈</b> & 138 0013 8000';
// Question by question, the option picked (from 0) and its score: 1 + 3 + 2 + 0 + 0 + 1 + 1 + 0 = 8.
const ANSWERS = [1, 1, 2, 0, 0, 3, 1, 0];

let display;
let profile;
before(async () => {
  display = await startDisplay({ width: 1600, height: 1000 });
  profile = await makeProfile();
});
after(async () => { await profile?.remove(); await display?.stop(); });

test('first run: saving the contact, the reminder settings, an assessment and the schedule', async (t) => {
  const app = await openApp({ display, profile, killGroupOnExit: true });
  teardown(t, () => app.close());

  await app.click('.nav-item[data-page=sos]');
  await app.type('#emergencyContact', `  ${CONTACT}\u3000`);
  await app.click('#page-sos .btn-save');
  assert.deepEqual(await app.execute(() => ({
    line: document.getElementById('savedContact').textContent,
    elements: document.getElementById('savedContact').children.length,
    field: document.getElementById('emergencyContact').value,
  })), { line: `✅ 已保存: ${CONTACT}`, elements: 0, field: `  ${CONTACT}\u3000` });

  await app.click('.nav-item[data-page=reminders]');
  await app.clear('#remindInterval');
  await app.type('#remindInterval', '5');
  await app.clear('#dndStart');
  await app.type('#dndEnd', '07:30');
  await app.click('.reminder-item:nth-child(5) .toggle');
  await app.click('#page-reminders .btn-save');
  assert.equal(await app.text('#toast'), '提醒设置已保存');

  await app.click('.nav-item[data-page=quiz]');
  for (const option of ANSWERS) await app.click(`#quizOpts .quiz-opt:nth-child(${option + 1})`);
  assert.deepEqual(await app.execute(() => ({
    result: document.getElementById('quizResult').className,
    level: document.querySelector('#quizResult > div:nth-child(2)').textContent,
    index: document.querySelector('#quizResult > div:nth-child(4)').textContent,
    riskLine: document.getElementById('riskSummary').textContent,
  })), { result: 'quiz-result medium', level: '中等风险', index: '风险指数: 33%', riskLine: '中等风险 · 上次评估得分 8/24' });

  await app.click('.nav-item[data-page=schedule]');
  await app.clear('#schSleep');
  await app.type('#schWake', '06:45');
  await app.select('#schMode', 'overtime');
  await app.click('#page-schedule .btn-save');
  assert.equal(await app.text('#toast'), '作息已保存');

  // The stored texts, exactly as the engine keeps them.
  assert.deepEqual(await app.execute(() => Object.fromEntries(
    ['emergencyContact', 'remindInterval', 'dndStart', 'dndEnd', 'riskLevel', 'riskScore', 'schedule']
      .map((key) => [key, localStorage.getItem(key)]))), {
    emergencyContact: CONTACT,
    remindInterval: '5',
    dndStart: '',
    dndEnd: '07:30',
    riskLevel: '中等风险',
    riskScore: '8',
    schedule: '{"workStart":"09:00","workEnd":"18:00","sleep":"","wake":"06:45","mode":"overtime"}',
  });

  // Quit at once, with the focus in a text field.
  await app.click('.nav-item[data-page=sos]');
  await app.click('#emergencyContact');
  assert.deepEqual(await app.quitWithEscape(), { code: 0 });
});

test('second run: the pages show what was saved, and a real press-and-hold names the contact', async (t) => {
  const app = await openApp({ display, profile });
  teardown(t, () => app.close());

  assert.deepEqual(await app.execute(() => {
    const byId = (id) => document.getElementById(id);
    return {
      contactLine: byId('savedContact').textContent,
      contactElements: byId('savedContact').children.length,
      contactField: byId('emergencyContact').value,
      reminderSettings: [byId('remindInterval').value, byId('dndStart').value, byId('dndEnd').value],
      switches: [...document.querySelectorAll('#reminderList .toggle')].map((s) => s.classList.contains('on')),
      riskLine: byId('riskSummary').textContent,
      riskLink: byId('riskSummary').querySelector('a') !== null,
      scheduleFields: ['schWorkStart', 'schWorkEnd', 'schSleep', 'schWake', 'schMode'].map((id) => byId(id).value),
      summaryCells: [...byId('scheduleStatus').querySelectorAll('div[style*="grid"] > div')].map((c) => c.textContent),
      summaryMode: byId('scheduleStatus').lastElementChild.textContent,
    };
  }), {
    contactLine: `✅ ${CONTACT}`,
    contactElements: 0,
    contactField: '',
    // The cleared start time comes back as its default; the switches are never stored.
    reminderSettings: ['5', '22:00', '07:30'],
    switches: [true, true, true, true, false],
    riskLine: '中等风险 · 得分 8/24',
    riskLink: false,
    // The cleared sleep time: the field shows its default, the summary the empty stored value.
    scheduleFields: ['09:00', '18:00', '23:00', '06:45', 'overtime'],
    summaryCells: ['🌅 上班: 09:00', '🌆 下班: 18:00', '😴 入睡: ', '⏰ 起床: 06:45'],
    summaryMode: '📊 当前模式: 加班模式',
  });

  // Entering the quiz page after a restart starts at question 1, the stored result aside.
  await app.click('.nav-item[data-page=quiz]');
  assert.equal(await app.text('#quizQ'), '1. 你的年龄范围是？');

  await app.click('.nav-item[data-page=sos]');
  // Held until the alarm's toast shows, however long the machine takes for the three ticks.
  await app.press('#sosBtn');
  try {
    await app.until(() => document.getElementById('toast').className === 'toast error'
      && document.getElementById('toast').textContent.startsWith('🚨'), [],
      { timeout: 15000, what: 'the SOS alarm' });
  } finally {
    await app.release();
  }
  assert.deepEqual(await app.execute(() => {
    const toast = document.getElementById('toast');
    return {
      toast: [toast.className, toast.style.display, toast.textContent, toast.querySelectorAll('*').length],
      button: [document.getElementById('sosBtn').classList.contains('counting'),
        getComputedStyle(document.getElementById('sosLabel')).display !== 'none',
        getComputedStyle(document.getElementById('sosCount')).display],
    };
  }), {
    toast: ['toast error', 'block', `🚨 SOS 已触发！拨打120 · 通知联系人 ${CONTACT}`, 1],
    button: [false, true, 'none'],
  });
  const disclaimer = await app.until(() => document.getElementById('toast').className === 'toast warn'
    && document.getElementById('toast').textContent, [], { timeout: 15000, what: 'the disclaimer' });
  assert.equal(disclaimer, '⚠️ 这是模拟演示，非真实求救');
});
