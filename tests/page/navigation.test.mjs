// Switching pages from the sidebar and through navTo: buttons, sections, title, actions on entering.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, until, frameState, PAGES } from './harness.mjs';

const FIRST_QUESTION = '1. 你的年龄范围是？';
const SECOND_QUESTION = '2. 是否有心脏病家族史？';

function expectedState(id) {
  return {
    activeButtons: [id],
    activeSections: [`page-${id}`],
    shownSections: [`page-${id}`],
    title: PAGES.find((p) => p.id === id).title,
  };
}

// Marks the reminder rows and guide cards now shown, so that a redraw shows up as new elements.
function markLists(page) {
  return page.evaluate(() => {
    for (const id of ['reminderList', 'kbGrid']) for (const el of document.getElementById(id).children) el.dataset.old = '1';
  });
}

function enteringEffects(page) {
  return page.evaluate(() => {
    const redrawn = (id) => {
      const items = [...document.getElementById(id).children];
      return items.length > 0 && items.every((el) => !el.dataset.old);
    };
    return { remindersRedrawn: redrawn('reminderList'), guidesRedrawn: redrawn('kbGrid'), question: document.getElementById('quizQ').textContent };
  });
}

const ENTERING = {
  dashboard: { remindersRedrawn: false, guidesRedrawn: false, question: '' },
  sos: { remindersRedrawn: false, guidesRedrawn: false, question: '' },
  reminders: { remindersRedrawn: true, guidesRedrawn: false, question: '' },
  quiz: { remindersRedrawn: false, guidesRedrawn: false, question: FIRST_QUESTION },
  knowledge: { remindersRedrawn: false, guidesRedrawn: true, question: '' },
  chat: { remindersRedrawn: false, guidesRedrawn: false, question: '' },
  schedule: { remindersRedrawn: false, guidesRedrawn: false, question: '' },
};

test('at start-up the dashboard is the one active page', async (t) => {
  const { page, errors } = await openApp(t);
  assert.deepEqual(await frameState(page), expectedState('dashboard'));
  assert.deepEqual(errors, []);
});

for (const via of ['click', 'navTo']) {
  for (const { id } of PAGES) {
    test(`${via} ${id}: one active button and section, its title, its action on entering`, async (t) => {
      const { page, errors } = await openApp(t);
      await markLists(page);
      if (via === 'click') await page.click(`.nav-item[data-page="${id}"]`);
      // navTo has done the whole switch by the time it returns
      else assert.deepEqual(await page.evaluate((p) => { navTo(p); return [...document.querySelectorAll('.page.active')].map((s) => s.id); }, id), [`page-${id}`]);
      assert.deepEqual(await frameState(page), expectedState(id));
      assert.deepEqual(await enteringEffects(page), ENTERING[id]);
      assert.deepEqual(errors, []);
    });
  }
}

test('navTo sends one click to the sidebar button of the page', async (t) => {
  const { page } = await openApp(t);
  const clicks = await page.evaluate(() => {
    const seen = [];
    for (const b of document.querySelectorAll('.nav-item')) b.addEventListener('click', () => seen.push(b.dataset.page));
    navTo('schedule');
    navTo('chat');
    return seen;
  });
  assert.deepEqual(clicks, ['schedule', 'chat']);
});

test('a walk through every page in both directions leaves one active page each time', async (t) => {
  const { page, errors } = await openApp(t);
  for (const { id } of [...PAGES, ...[...PAGES].reverse()]) {
    await page.click(`.nav-item[data-page="${id}"]`);
    assert.deepEqual(await frameState(page), expectedState(id));
  }
  assert.deepEqual(errors, []);
});

test('navTo with anything but a page identifier changes no page, button or title', async (t) => {
  const { page, errors } = await openApp(t);
  await page.click('.nav-item[data-page="chat"]');
  for (const bad of ['nope', '', 'Dashboard', ' sos', 'page-sos', 'sos ', 'x"], [data-page="sos', null, undefined, 3]) {
    await t.test(`navTo(${JSON.stringify(bad) ?? 'undefined'})`, async () => {
      await markLists(page);
      const threw = await page.evaluate((value) => {
        try { navTo(value); return null; } catch (e) { return String(e); }
      }, bad);
      assert.equal(threw, null);
      assert.deepEqual(await frameState(page), expectedState('chat'));
      assert.deepEqual(await enteringEffects(page), ENTERING.chat);
    });
  }
  assert.deepEqual(errors, []);
});

// A section shown again without having been hidden keeps still; one that was hidden fades in.
for (const id of ['dashboard', 'reminders', 'knowledge', 'chat']) {
  test(`clicking ${id} while it is shown runs its action again without replaying the entrance`, async (t) => {
    const { page } = await openApp(t);
    if (id !== 'dashboard') await page.click(`.nav-item[data-page="${id}"]`);
    const section = `page-${id}`;
    await until(page, (s) => document.getElementById(s).getAnimations().length === 0, section);
    await markLists(page);
    const replayed = await page.evaluate(({ p, s }) => {
      document.querySelector(`.nav-item[data-page="${p}"]`).click();
      return document.getElementById(s).getAnimations().map((a) => a.animationName);
    }, { p: id, s: section });
    assert.deepEqual(replayed, []);
    assert.deepEqual(await frameState(page), expectedState(id));
    assert.deepEqual(await enteringEffects(page), ENTERING[id]);

    const other = id === 'chat' ? 'sos' : 'chat';
    const entering = await page.evaluate((p) => {
      document.querySelector(`.nav-item[data-page="${p}"]`).click();
      return document.getElementById(`page-${p}`).getAnimations().map((a) => a.animationName);
    }, other);
    assert.deepEqual(entering, ['fadeIn']);
  });
}

test('the entrance starts 8 px lower and transparent and ends in place', async (t) => {
  const { page } = await openApp(t);
  const frames = await page.evaluate(() => {
    navTo('sos');
    const section = document.getElementById('page-sos');
    const [fade] = section.getAnimations();
    fade.pause();
    const at = (ms) => {
      fade.currentTime = ms;
      const style = getComputedStyle(section);
      const m = new DOMMatrix(style.transform);
      return { opacity: Number(style.opacity), dx: m.m41, dy: m.m42 };
    };
    return { start: at(0), end: at(300 - 1e-6), duration: fade.effect.getTiming().duration };
  });
  assert.equal(frames.duration, 300);
  assert.deepEqual(frames.start, { opacity: 0, dx: 0, dy: 8 });
  assert.ok(frames.end.opacity > 0.999 && Math.abs(frames.end.dy) < 0.01 && frames.end.dx === 0, JSON.stringify(frames.end));
});

test('entering the quiz while it is under way shows the same question', async (t) => {
  const { page } = await openApp(t);
  await page.click('.nav-item[data-page="quiz"]');
  await page.locator('#quizOpts .quiz-opt').first().click();
  assert.equal(await page.textContent('#quizQ'), SECOND_QUESTION);
  for (const id of ['dashboard', 'quiz', 'quiz']) await page.click(`.nav-item[data-page="${id}"]`);
  assert.equal(await page.textContent('#quizQ'), SECOND_QUESTION);
  assert.equal(await page.textContent('#quizProgress'), '第 2/8 题');
});

test('entering the quiz after a finished assessment, even from the quiz page itself, starts a new one', async (t) => {
  const { page } = await openApp(t);
  await page.click('.nav-item[data-page="quiz"]');
  for (let i = 0; i < 8; i++) await page.locator('#quizOpts .quiz-opt').first().click();
  assert.equal(await page.textContent('#quizQ'), '');
  await page.click('.nav-item[data-page="quiz"]');
  assert.equal(await page.textContent('#quizQ'), FIRST_QUESTION);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('quizResult')).display), 'none');
});
