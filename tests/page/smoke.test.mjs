// Smoke test of the application document: it loads without a script error, and every sidebar
// button shows its own section, marks itself active and sets its title.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.mjs';

const sidebar = [
  { page: 'dashboard', title: '📊 仪表盘' },
  { page: 'sos', title: '🚨 SOS求救' },
  { page: 'reminders', title: '⏰ 健康提醒' },
  { page: 'quiz', title: '📋 风险评估' },
  { page: 'knowledge', title: '🆘 急救知识' },
  { page: 'chat', title: '🤖 AI健康顾问' },
  { page: 'schedule', title: '📅 作息设置' },
];

test('the document starts on the dashboard without a script error', async (t) => {
  const { page, errors } = await openApp(t);
  await page.clock.runFor(3000);
  assert.deepEqual(errors.map(String), []);
  assert.equal(await page.textContent('#pageTitle'), '📊 仪表盘');
  assert.deepEqual(await page.$$eval('.page.active', (els) => els.map((e) => e.id)), ['page-dashboard']);
  assert.match(await page.textContent('#clock'), /^\d\d:\d\d$/);
});

test('every sidebar button shows its own section and title', async (t) => {
  const { page, errors } = await openApp(t);
  // Visit in reverse so that no page is reached because it was already shown.
  for (const { page: id, title } of [...sidebar].reverse()) {
    await page.click(`.nav-item[data-page="${id}"]`);
    assert.equal(await page.textContent('#pageTitle'), title, id);
    assert.deepEqual(await page.$$eval('.page.active', (els) => els.map((e) => e.id)), [`page-${id}`]);
    assert.deepEqual(await page.$$eval('.nav-item.active', (els) => els.map((e) => e.dataset.page)), [id]);
    assert.ok(await page.isVisible(`#page-${id}`), `page-${id} visible`);
  }
  assert.deepEqual(errors.map(String), []);
});
