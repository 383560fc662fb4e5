// A tour of the seven pages in the real window, by real pointer and keyboard input, saving a
// picture of each page from the X server into test-output/screenshots/ (the README shows copies
// made by scripts/update-screenshots.sh). The dashboard comes late, so that its trace has filled in
// and its risk line shows the assessment taken on the way.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedSession } from './lib/harness.mjs';
import { openApp, savePicture } from './support/app.mjs';
import { THEME, rgb } from '../shared/theme.mjs';
import { ADVISOR } from '../shared/app-facts.mjs';

const { sleep: SLEEP_REPLY, heart: HEART_REPLY } = ADVISOR;

describe('a tour of the seven pages', () => {
  const shared = sharedSession({ display: { width: 1600, height: 1000 }, open: openApp });

  test('SOS: the countdown runs while the button is held, and letting go early raises nothing', async () => {
    await shared.session.click('.nav-item[data-page=sos]');
    await shared.session.press('#sosBtn');
    // The button's state: its classes, whether the label and the count are laid out, the timer, the toast.
    const button = () => shared.session.execute(() => {
      const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
      return [document.getElementById('sosBtn').className, shown('sosLabel'), shown('sosCount'), sosTimer !== null,
        shown('toast')];
    });
    assert.deepEqual(await button(), ['sos-btn counting', false, true, true, false]);
    await savePicture(shared.session, '2-sos');
    // The count goes on from 3 while the button is held; letting go before the end stops it. The
    // release must reach the page before the third tick: when the machine was too busy for that
    // (the count had ended by the time the button came up), the alarm's toasts are waited out and
    // the press is made again.
    for (let attempt = 1; ; attempt++) {
      if (attempt > 1) await shared.session.press('#sosBtn');
      await shared.session.execute(() => {
        window.__releasedWhileCounting = null;
        // on the way down to the button, before the page's own handler ends the count
        window.addEventListener('mouseup', () => {
          window.__releasedWhileCounting = sosTimer !== null;
        }, { capture: true, once: true });
      });
      await shared.session.until(() => document.getElementById('sosCount').textContent !== '3', [], { what: 'the next count' });
      await shared.session.release();
      const inTime = await shared.session.until(() => window.__releasedWhileCounting !== null
        && [window.__releasedWhileCounting], [], { what: 'the release' });
      if (inTime[0]) break;
      assert.ok(attempt < 3, 'three presses in a row were let go only after the count had ended');
      await shared.session.until(() => document.getElementById('toast').textContent.startsWith('⚠️'), [],
        { timeout: 15000, what: 'the alarm\'s disclaimer' });
      await shared.session.until(() => getComputedStyle(document.getElementById('toast')).display === 'none', [],
        { timeout: 15000, what: 'the toasts to go' });
    }
    assert.deepEqual(await button(), ['sos-btn', true, false, false, false]);
  });

  test('reminders: a real click switches a reminder on, and it stays on after leaving the page', async () => {
    await shared.session.click('.nav-item[data-page=reminders]');
    await shared.session.click('.reminder-item:nth-child(5) .toggle');
    await shared.session.click('.nav-item[data-page=dashboard]');
    await shared.session.click('.nav-item[data-page=reminders]');
    const switches = await shared.session.execute(() =>
      [...document.querySelectorAll('#reminderList .toggle')].map((s) => s.classList.contains('on')));
    assert.deepEqual(switches, [true, true, true, true, true]);
    await savePicture(shared.session, '3-reminders');
  });

  test('risk assessment: eight real answers give the high level and a bar of 75 %', async () => {
    await shared.session.click('.nav-item[data-page=quiz]');
    // Scores 2 + 3 + 3 + 2 + 1 + 3 + 2 + 2 = 18.
    for (const option of [2, 1, 3, 2, 1, 2, 2, 2]) await shared.session.click(`#quizOpts .quiz-opt:nth-child(${option + 1})`);
    const result = await shared.session.execute(() => {
      const box = document.getElementById('quizResult');
      const meter = box.querySelector('.risk-meter').getBoundingClientRect();
      const bar = box.querySelector('.risk-bar').getBoundingClientRect();
      return {
        classes: box.className,
        texts: [...box.children].map((c) => c.textContent),
        barShare: Math.round((bar.width / meter.width) * 100),
        barColour: getComputedStyle(box.querySelector('.risk-bar')).backgroundColor,
        retry: getComputedStyle(document.getElementById('quizRetry')).display,
      };
    });
    assert.deepEqual(result, {
      classes: 'quiz-result high',
      texts: ['🚨', '高风险', '', '风险指数: 75%', '存在较多危险因素，强烈建议尽快就医进行全面检查，改善生活方式！'],
      barShare: 75,
      barColour: rgb(THEME.red),
      retry: 'block',
    });
    await savePicture(shared.session, '4-quiz');
  });

  test('first aid: a card opens its guide, a click inside keeps it, a click on the backdrop closes it', async () => {
    await shared.session.click('.nav-item[data-page=knowledge]');
    await shared.session.click('#kbGrid .kb-card:nth-child(1)');
    await shared.session.click('#kbDetailInner h2');
    assert.deepEqual(await shared.session.execute(() => [
      getComputedStyle(document.getElementById('kbDetail')).display,
      document.querySelector('#kbDetailInner h2').textContent,
      document.querySelectorAll('#kbDetailInner .kb-step').length,
    ]), ['flex', '❤️ 心肺复苏 CPR', 6]);
    await savePicture(shared.session, '5-knowledge');

    const panel = await shared.session.execute(() => document.getElementById('kbDetailInner').getBoundingClientRect().toJSON());
    await shared.session.clickAt(panel.left / 2, panel.top + 100);
    assert.equal(await shared.session.execute(() => getComputedStyle(document.getElementById('kbDetail')).display), 'none');
  });

  test('advisor chat: two quick messages by Enter and by the button, each answered in its own bubble; typed markup stays text', async () => {
    const bubbles = () => shared.session.execute(() => [...document.querySelectorAll('#chatMsgs .chat-msg')]
      .map((b) => [b.className, b.textContent, b.children.length]));
    const replies = (what) => shared.session.until(() => document.querySelectorAll('#chatMsgs .typing').length === 0, [],
      { timeout: 15000, what });
    await shared.session.click('.nav-item[data-page=chat]');
    await shared.session.type('#chatInput', '  最近总是失眠怎么办 ');
    await shared.session.pressKey(shared.session.KEYS.Enter);
    await shared.session.type('#chatInput', '最近经常心慌，正常吗？');
    await shared.session.click('.chat-input-row button');
    await replies('both replies');
    assert.deepEqual((await bubbles()).slice(1), [
      ['chat-msg user', '最近总是失眠怎么办', 0],
      ['chat-msg ai', SLEEP_REPLY, 0],
      ['chat-msg user', '最近经常心慌，正常吗？', 0],
      ['chat-msg ai', HEART_REPLY, 0],
    ]);
    // The README's picture shows ordinary use; the markup case comes after it.
    await savePicture(shared.session, '6-chat');
    await shared.session.type('#chatInput', '<b>心</b>慌 & 胸闷');
    await shared.session.click('.chat-input-row button');
    await replies('the third reply');
    assert.deepEqual((await bubbles()).slice(5), [
      ['chat-msg user', '<b>心</b>慌 & 胸闷', 0],
      ['chat-msg ai', HEART_REPLY, 0],
    ]);
  });

  test('dashboard: the trace and the risk line of the assessment just taken', async () => {
    await shared.session.click('.nav-item[data-page=dashboard]');
    // The trace is drawn again at the next vital-sign tick once the dashboard is shown.
    const from = await shared.session.execute(() => hrIdx);
    await shared.session.until((n) => hrIdx > n, [from], { what: 'a vital-sign tick' });
    assert.equal(await shared.session.text('#riskSummary'), '高风险 · 上次评估得分 18/24');
    await savePicture(shared.session, '1-dashboard');
  });
  test('daily schedule: the saved form is summarised under it', async () => {
    await shared.session.click('.nav-item[data-page=schedule]');
    await shared.session.type('#schWorkStart', '08:30');
    await shared.session.type('#schWorkEnd', '17:30');
    await shared.session.select('#schMode', 'weekend');
    await shared.session.click('#page-schedule .btn-save');
    const summary = await shared.session.execute(() => {
      const card = document.getElementById('scheduleStatus');
      return [card.querySelector('.card-header').textContent,
        ...[...card.querySelectorAll('div[style*="grid"] > div')].map((c) => c.textContent),
        card.lastElementChild.textContent, document.getElementById('toast').textContent];
    });
    assert.deepEqual(summary, ['📋 当前作息状态', '🌅 上班: 08:30', '🌆 下班: 17:30', '😴 入睡: 23:00',
      '⏰ 起床: 07:00', '📊 当前模式: 周末模式', '作息已保存']);
    await savePicture(shared.session, '7-schedule');
  });

});
