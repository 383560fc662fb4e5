// Smoke test of the application document: it loads without a script error. (Each sidebar button's
// section, mark and title: navigation.test.mjs.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.mjs';

test('the document starts on the dashboard without a script error', async (t) => {
  const { page, errors } = await openApp(t);
  await page.clock.runFor(3000);
  assert.deepEqual(errors.map(String), []);
  assert.equal(await page.textContent('#pageTitle'), '📊 仪表盘');
  assert.deepEqual(await page.$$eval('.page.active', (els) => els.map((e) => e.id)), ['page-dashboard']);
  assert.match(await page.textContent('#clock'), /^\d\d:\d\d$/);
});
