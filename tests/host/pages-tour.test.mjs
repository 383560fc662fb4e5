// A tour of the seven pages in the real window, by real pointer and keyboard input, saving a
// picture of each page from the X server into test-output/screenshots/ (the README shows copies
// made by scripts/update-screenshots.sh). The dashboard comes late, so that its trace has filled in
// and its risk line shows the assessment taken on the way.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import pngjs from 'pngjs';
import { findWindow, sharedSession, sleep, xdotool } from './lib/harness.mjs';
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

  // ---- The same window by the keyboard alone: real key presses, through WebDriver and xdotool ----
  const SHIFT = '\uE008';
  const keys = (...sequence) => shared.session.request('POST', `/session/${shared.session.id}/actions`, {
    actions: [{ type: 'key', id: 'keyboard', actions: [...sequence.map((value) => ({ type: 'keyDown', value })),
      ...sequence.reverse().map((value) => ({ type: 'keyUp', value }))] }],
  });
  const tab = () => keys(shared.session.KEYS.Tab);
  const shiftTab = () => keys(SHIFT, shared.session.KEYS.Tab);
  // The focused control: its id, else its name, else its text; null on the body.
  const focusedControl = () => shared.session.execute(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return null;
    return el.id || el.getAttribute('aria-label') || el.querySelector('.kb-title')?.textContent || el.textContent.trim();
  });
  const xkey = async (...args) => {
    await xdotool(shared.display, 'windowfocus', '--sync', await findWindow(shared.display));
    await xdotool(shared.display, ...args);
  };

  test('Tab reaches every control of every page, in order, and nothing hidden', async () => {
    // The controls after the sidebar on each page, in the state the tour left them: the assessment
    // finished, the guides closed.
    const expected = {
      dashboard: [],
      sos: ['sosBtn', 'emergencyContact', '保存联系人'],
      reminders: ['久坐提醒', '喝水提醒', '护眼提醒', '伸展提醒', '就寝提醒', 'remindInterval', 'dndStart', 'dndEnd', '保存提醒设置'],
      quiz: ['18-25岁', '26-35岁', '36-45岁', '46岁以上'],  // entered after a result: a new assessment
      knowledge: ['心肺复苏 CPR', 'AED 使用指南', '海姆立克急救法', '脑卒中 FAST 识别', '大出血止血法', '烧伤急救处理'],
      chat: ['chatInput', '发送'],
      schedule: ['schWorkStart', 'schWorkEnd', 'schSleep', 'schWake', 'schMode', '💾 保存作息'],
    };
    for (const [pageId, controls] of Object.entries(expected)) {
      await shared.session.click(`.nav-item[data-page=${pageId}]`);
      await shared.session.execute(() => document.querySelector('.nav-item[data-page=schedule]').focus());
      // A time field's hour and minute are stops of their own: one entry per field.
      const seen = [];
      for (let i = 0; i < 40; i++) {
        await tab();
        const now = await focusedControl();
        if (now === null || now === '仪表盘') break;  // out of the document, or round to the top
        if (seen.at(-1) !== now) seen.push(now);
      }
      assert.deepEqual(seen, controls, pageId);
      assert.equal(await shared.session.execute(() => {
        const el = document.activeElement;
        return el === document.body || el.closest('.sidebar') !== null;
      }), true, `${pageId}: the focus went on to the sidebar or out, never into a hidden page`);
    }
  });

  // The ring in pixels as WebKitGTK draws it: 2 px in the accent colour, 2 px outside the control's
  // box, on all four sides; none after a click.
  async function ringPixels(css) {
    const box = await shared.session.execute((sel) => document.querySelector(sel).getBoundingClientRect().toJSON(), css);
    const png = pngjs.PNG.sync.read(Buffer.from(await shared.session.request('GET', `/session/${shared.session.id}/screenshot`), 'base64'));
    const at = (x, y) => {
      const i = (Math.round(y) * png.width + Math.round(x)) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    };
    const midX = box.left + box.width / 2;
    const midY = box.top + box.height / 2;
    return [at(midX, box.top - 3), at(midX, box.bottom + 2), at(box.left - 3, midY), at(box.right + 2, midY)];
  }
  const GREEN = [0x10, 0xB9, 0x81];
  const isGreen = (px) => px.every((c, i) => Math.abs(c - GREEN[i]) <= 12);

  test('the keyboard\'s focus ring is drawn around each kind of control; a click draws none', async () => {
    const rows = [
      // page, control, the control before or after it, the key that goes on from there, clicked too
      ['sos', '#emergencyContact', '#sosBtn', tab, true],
      ['schedule', '#schMode', '#page-schedule .btn-save', shiftTab, false],
      ['reminders', '#reminderList .reminder-item:nth-child(2) .toggle', '#reminderList .reminder-item:nth-child(1) .toggle', tab, true],
      ['knowledge', '#kbGrid .kb-card:nth-child(2)', '#kbGrid .kb-card:nth-child(1)', tab, true],
      ['sos', '#sosBtn', '.nav-item[data-page=schedule]', tab, false],
    ];
    for (const [pageId, css, from, move, click] of rows) {
      await shared.session.click(`.nav-item[data-page=${pageId}]`);
      await shared.session.execute((sel) => document.querySelector(sel).focus(), from);
      await move();
      assert.equal(await shared.session.execute((sel) => document.activeElement === document.querySelector(sel), css), true, css);
      await sleep(300);  // the cards ease every property, the ring's colour included
      const ring = await ringPixels(css);
      assert.ok(ring.every(isGreen), `${css}: a green ring on all four sides, got ${JSON.stringify(ring)}`);
      if (!click) continue;
      // A mouse user's click, on a control the keyboard has not focused.
      await shared.session.execute(() => document.activeElement.blur());
      await shared.session.click(css);
      await sleep(300);
      const none = await ringPixels(css);
      assert.ok(none.every((px) => !isGreen(px)), `${css} clicked: no ring, got ${JSON.stringify(none)}`);
      if (pageId === 'knowledge') await shared.session.click('.kb-close');
    }
  });

  test('a click on a reminder switch leaves the focus on that same switch', async () => {
    await shared.session.click('.nav-item[data-page=reminders]');
    await shared.session.execute(() => { window.__switch = document.querySelectorAll('#reminderList .toggle')[3]; });
    await shared.session.click('#reminderList .reminder-item:nth-child(4) .toggle');
    assert.deepEqual(await shared.session.execute(() => [document.activeElement === window.__switch,
      window.__switch.getAttribute('aria-checked')]), [true, 'false']);
    await shared.session.click('#reminderList .reminder-item:nth-child(4) .toggle');
  });

  test('a held Return answers one question; the repeats of the held key reach nothing', async () => {
    await shared.session.click('.nav-item[data-page=quiz]');
    await shared.session.execute(() => { startQuiz(); document.querySelector('.quiz-opt:nth-child(2)').focus(); });
    await xkey('keydown', 'Return');
    // Well past the desktop's repeat delay (660 ms under Xvfb): several repeats arrive.
    await sleep(1500);
    await xkey('keyup', 'Return');
    await sleep(200);
    assert.deepEqual(await shared.session.execute(() => [quizStep, document.activeElement.textContent]), [1, '无']);
  });

  test('Ctrl+Space, the usual input-method switch, does not press the SOS button', async () => {
    await shared.session.click('.nav-item[data-page=sos]');
    // What the countdown's live region says: a count started and ended at once would still say "3".
    await shared.session.execute(() => {
      window.__spoken = [];
      const region = document.getElementById('sosCountSpoken');
      new MutationObserver(() => window.__spoken.push(region.textContent)).observe(region, { childList: true, subtree: true });
      document.getElementById('sosBtn').focus();
    });
    await xkey('key', 'ctrl+space');
    await sleep(300);
    assert.deepEqual(await shared.session.execute(() => [sosCountdown, window.__spoken]), [0, []]);
  });

  test('an input method\'s Return and Escape are its own: they commit or cancel, and send or close nothing', async () => {
    await shared.session.click('.nav-item[data-page=chat]');
    const sent = () => shared.session.execute(() => document.querySelectorAll('#chatMsgs .chat-msg.user').length);
    const before = await sent();
    await shared.session.execute(() => { const f = document.getElementById('chatInput'); f.value = ''; f.focus(); });
    // GTK's own input method: Ctrl+Shift+U starts a composition of a character by its code.
    await xkey('key', 'ctrl+shift+u');
    await xkey('type', '5fc3');
    await xkey('key', 'Return');
    await sleep(300);
    assert.deepEqual([await shared.session.execute(() => document.getElementById('chatInput').value), await sent()], ['心', before],
      'Return committed the character and sent nothing');
    await xkey('key', 'ctrl+shift+u');
    await xkey('type', '7387');
    await xkey('key', 'Escape');
    await sleep(500);
    assert.equal(await shared.session.execute(() => document.getElementById('chatInput').value), '心', 'Escape cancelled the composition');
    assert.equal(await Promise.race([shared.session.exited, sleep(200).then(() => 'open')]), 'open', 'the window stays');
    await xkey('key', 'Return');
    await shared.session.until((n) => document.querySelectorAll('#chatMsgs .chat-msg.user').length > n, [before], { what: 'the message' });
  });

  test('Escape in an open guide closes the guide, the focus back on its card, and the window stays', async () => {
    await shared.session.click('.nav-item[data-page=knowledge]');
    await shared.session.execute(() => document.querySelector('#kbGrid .kb-card:nth-child(3)').focus());
    await xkey('key', 'Return');
    await shared.session.until(() => document.activeElement.classList.contains('kb-close'), [], { what: 'the close button' });
    await xkey('key', 'Tab');
    await xkey('key', 'shift+Tab');
    assert.equal(await focusedControl(), '关闭', 'Tab stays in the dialog');
    await xkey('key', 'Escape');
    await sleep(500);
    assert.equal(await Promise.race([shared.session.exited, sleep(200).then(() => 'open')]), 'open', 'the window stays');
    assert.deepEqual(await shared.session.execute(() => [document.getElementById('kbDetail').classList.contains('show'),
      document.activeElement.querySelector('.kb-title')?.textContent]), [false, '海姆立克急救法']);
  });
});
