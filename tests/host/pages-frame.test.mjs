// The application frame in the real engine (WebKitGTK inside the automation build): the theme as
// computed by the engine, navigation by real clicks, the live dashboard, and the narrow layout.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { makeProfile, startDisplay, teardown } from './lib/harness.mjs';
import { openApp, pageZoomEnv, resizeWindow } from './support/app.mjs';
import { NARROW_UP_TO, SIDEBAR_LAYOUT, THEME, rgb } from '../shared/theme.mjs';

// Waits until no transition runs on the elements `css` selects (and, with `hovered`, until the
// pointer is over the first of them), however long the machine takes to play them.
function settled(app, css, { hovered = false } = {}) {
  return app.until((sel, hover) => {
    const elements = [...document.querySelectorAll(sel)];
    if (hover && !elements[0]?.matches(':hover')) return false;
    return elements.every((e) => e.getAnimations().every((a) => !(a instanceof CSSTransition) || a.playState === 'finished'));
  }, [css, hovered], { what: `the transitions of ${css} to end` });
}

const GREEN = rgb(THEME.green);
const WHITE = 'rgb(255, 255, 255)';
const CARD = rgb(THEME.card);

let display;
before(async () => { display = await startDisplay({ width: 1600, height: 1000 }); });
after(() => display?.stop());

describe('the frame at the normal scale', () => {
  let app;
  let profile;
  before(async () => {
    profile = await makeProfile();
    app = await openApp({ display, profile });
  });
  after(async () => { await app?.close(); await profile?.remove(); });

  test('the engine computes the dark theme, the 200 px sidebar and the green active button', async () => {
    const looks = await app.execute(() => {
      const style = (sel) => getComputedStyle(document.querySelector(sel));
      const box = (sel) => document.querySelector(sel).getBoundingClientRect();
      return {
        viewport: innerWidth,
        body: [style('body').backgroundColor, style('body').color, style('body').overflow],
        sidebar: [box('.sidebar').width, style('.sidebar').backgroundColor, style('.sidebar').borderRightColor],
        topbar: style('.topbar').backgroundColor,
        active: [style('.nav-item.active').backgroundColor, style('.nav-item.active').color,
          style('.nav-item.active').fontWeight],
        idle: [style('.nav-item[data-page=sos]').backgroundColor, style('.nav-item[data-page=sos]').color],
        labelShown: style('.nav-item[data-page=sos] span:not(.ni)').display !== 'none',
        card: [style('.stat-card').backgroundColor, style('.stat-card').borderTopLeftRadius],
        dot: [box('.status-dot').width, box('.status-dot').height, style('.status-dot').backgroundColor],
        canvas: [box('#hrCanvas').height, style('#hrCanvas').backgroundColor],
      };
    });
    assert.deepEqual(looks, {
      viewport: 1100,
      body: [rgb(THEME.bg), rgb(THEME.text), 'hidden'],
      sidebar: [200, rgb(THEME.surface), rgb(THEME.border)],
      topbar: rgb(THEME.surface),
      active: [GREEN, WHITE, '600'],
      idle: ['rgba(0, 0, 0, 0)', rgb(THEME.text2)],
      labelShown: true,
      card: [CARD, '14px'],
      dot: [8, 8, GREEN],
      canvas: [120, rgb(THEME.bg)],
    });
  });

  test('every font face of the style sheet is found on this system', async () => {
    // The faces name local fonts (the colour emoji one); a font that is missing leaves its face
    // in error, and the emoji would fall back to black outlines.
    const faces = await app.executeAsync(async () => {
      const all = [...document.fonts];
      await Promise.allSettled(all.map((face) => face.load()));
      return all.map((face) => [face.family.replace(/"/g, ''), face.status]);
    });
    assert.ok(faces.length > 0, 'the style sheet declares its emoji face');
    assert.deepEqual(faces.filter(([, status]) => status !== 'loaded'), []);
  });

  test('a real pointer over a sidebar button lights it, and the active one stays green', async () => {
    const colours = (sel) => app.execute((s) => {
      const style = getComputedStyle(document.querySelector(s));
      return [style.backgroundColor, style.color];
    }, sel);
    await app.hover('.nav-item[data-page=sos]');
    await settled(app, '.nav-item[data-page=sos]', { hovered: true });
    assert.deepEqual(await colours('.nav-item[data-page=sos]'), [CARD, rgb(THEME.text)]);
    await app.hover('.nav-item.active');
    await settled(app, '.nav-item.active', { hovered: true });
    await settled(app, '.nav-item');
    assert.deepEqual(await colours('.nav-item.active'), [GREEN, WHITE]);
    assert.deepEqual(await colours('.nav-item[data-page=sos]'), ['rgba(0, 0, 0, 0)', rgb(THEME.text2)]);
  });

  test('the dashboard runs live: samples every second, the trace drawn across the canvas, the clock', async () => {
    const start = await app.execute(() => hrIdx);
    await app.until((n) => hrIdx >= n + 2, [start], { timeout: 15000, what: 'two vital-sign ticks' });
    const shown = await app.execute(() => {
      const text = (id) => document.getElementById(id).textContent;
      const canvas = document.getElementById('hrCanvas');
      const { width, height } = canvas;
      const pixels = canvas.getContext('2d').getImageData(0, 0, width, height).data;
      // Columns of the canvas that hold some painted pixel, sampled every tenth of the width.
      const painted = [];
      for (let i = 0; i < 10; i++) {
        const x = Math.floor((i + 0.5) * width / 10);
        let any = false;
        for (let y = 0; y < height && !any; y++) any = pixels[(y * width + x) * 4 + 3] > 0;
        painted.push(any);
      }
      const pad = (n) => String(n).padStart(2, '0');
      const hhmm = (d) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;
      return {
        live: text('liveHR'), dash: text('dashHR'), spo2: Number(text('dashSpO2')), hrv: Number(text('dashHRV')),
        badge: text('hrBadge'), bitmap: [width, height, canvas.getBoundingClientRect().width], painted,
        clock: text('clock'), minutes: [hhmm(new Date()), hhmm(new Date(Date.now() - 60000))],
      };
    });
    assert.equal(shown.live, shown.dash);
    assert.ok(Number(shown.live) >= 66 && Number(shown.live) <= 78, shown.live);
    assert.ok(shown.spo2 >= 96 && shown.spo2 <= 99, String(shown.spo2));
    assert.ok(shown.hrv >= 42 && shown.hrv <= 57, String(shown.hrv));
    assert.equal(shown.badge, '正常');
    assert.equal(shown.bitmap[1], 120);
    assert.equal(shown.bitmap[0], Math.round(shown.bitmap[2]));
    assert.deepEqual(shown.painted, Array(10).fill(true));
    assert.match(shown.clock, /^\d\d:\d\d$/);
    // The clock is rewritten every second, so it may still show the minute just gone.
    assert.ok(shown.minutes.includes(shown.clock), `${shown.clock} vs ${shown.minutes}`);
  });

  test('real clicks on the sidebar switch pages, titles and entering actions', async () => {
    // Each page with one fact that its entering action (or its content) makes visible.
    const pages = [
      { page: 'sos', title: '🚨 SOS求救', fact: 'sosLabel', value: 'SOS' },
      { page: 'reminders', title: '⏰ 健康提醒', fact: 'reminders', value: 5 },
      { page: 'quiz', title: '📋 风险评估', fact: 'question', value: '1. 你的年龄范围是？' },
      { page: 'knowledge', title: '🆘 急救知识', fact: 'guideCards', value: 6 },
      { page: 'chat', title: '🤖 AI健康顾问', fact: 'bubbles', value: 1 },
      { page: 'schedule', title: '📅 作息设置', fact: 'mode', value: 'normal' },
      { page: 'dashboard', title: '📊 仪表盘', fact: 'badge', value: '正常' },
    ];
    for (const { page, title, fact, value } of pages) {
      await app.click(`.nav-item[data-page=${page}]`);
      const state = await app.execute(() => {
        const text = (id) => document.getElementById(id).textContent;
        return {
          title: text('pageTitle'),
          buttons: [...document.querySelectorAll('.nav-item.active')].map((b) => b.dataset.page),
          // What the engine lays out, not only what the classes say.
          shown: [...document.querySelectorAll('.page')].filter((p) => p.getBoundingClientRect().height > 0).map((p) => p.id),
          facts: {
            sosLabel: text('sosLabel'),
            reminders: document.querySelectorAll('#reminderList .reminder-item').length,
            question: text('quizQ'),
            guideCards: document.querySelectorAll('#kbGrid .kb-card').length,
            bubbles: document.querySelectorAll('#chatMsgs .chat-msg').length,
            mode: document.getElementById('schMode').value,
            badge: text('hrBadge'),
          },
        };
      });
      assert.deepEqual({ title: state.title, buttons: state.buttons, shown: state.shown, [fact]: state.facts[fact] },
        { title, buttons: [page], shown: [`page-${page}`], [fact]: value }, page);
    }
  });

  test('the dashboard link "立即测试" opens the risk assessment', async () => {
    await app.click('#riskSummary a');
    const state = await app.execute(() => ({
      title: document.getElementById('pageTitle').textContent,
      buttons: [...document.querySelectorAll('.nav-item.active')].map((b) => b.dataset.page),
      question: document.getElementById('quizQ').textContent,
      url: location.href,
    }));
    // The link leads by script: nothing is added to the address.
    assert.deepEqual(state, { title: '📋 风险评估', buttons: ['quiz'], question: '1. 你的年龄范围是？', url: 'vimora://app/app.html' });
  });
});

test(`the narrow layout holds at a viewport of ${NARROW_UP_TO} CSS pixels and not at ${NARROW_UP_TO + 1}`, async (t) => {
  // The window is at least 800 pixels wide, so the viewport is narrowed by page zoom instead:
  // at zoom 2 a window of 1536 pixels shows 768 CSS pixels, and one of 1538 shows 769.
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const env = await pageZoomEnv(profile.root, 2);
  const app = await openApp({ display, profile, env });
  teardown(t, () => app.close());

  const layout = () => app.execute(() => {
    const style = (sel) => getComputedStyle(document.querySelector(sel));
    const shown = (sel) => [...document.querySelectorAll(sel)].map((e) => getComputedStyle(e).display !== 'none');
    return {
      viewport: innerWidth,
      sidebar: document.querySelector('.sidebar').getBoundingClientRect().width,
      name: style('.sidebar-logo .name').display !== 'none',
      version: style('.sidebar-logo .ver').display !== 'none',
      logoIcon: style('.sidebar-logo .icon').display !== 'none',
      labels: shown('.nav-item span:not(.ni)'),
      icons: shown('.nav-item .ni'),
      iconSize: style('.nav-item .ni').fontSize,
      button: [style('.nav-item').justifyContent, style('.nav-item').paddingLeft, style('.nav-item').paddingTop],
    };
  });
  const expect = (viewport, layout) => ({
    viewport, sidebar: layout.width, name: layout.logoText, version: layout.logoText, logoIcon: true,
    labels: Array(7).fill(layout.labels), icons: Array(7).fill(true), iconSize: layout.iconSize,
    button: [layout.centred ? 'center' : 'normal', layout.padding.left, layout.padding.top],
  });
  const narrow = expect(NARROW_UP_TO, SIDEBAR_LAYOUT.narrow);
  const wide = expect(NARROW_UP_TO + 1, SIDEBAR_LAYOUT.wide);
  for (const [width, expected] of [[2 * narrow.viewport, narrow], [2 * wide.viewport, wide], [2 * narrow.viewport, narrow]]) {
    await resizeWindow(display, width, 720);
    await app.until((w) => innerWidth === w, [expected.viewport], { what: `a viewport of ${expected.viewport}` });
    await settled(app, '.sidebar, .sidebar *');  // the sidebar buttons ease every property over 0.2 s
    assert.deepEqual(await layout(), expected, `window ${width}`);
  }
});
