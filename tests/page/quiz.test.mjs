// Risk assessment: the eight questions, scoring, the result box, what is stored, and the dashboard's
// risk line in its two wordings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, restartWith, storageOf } from './harness.mjs';
import { enterPage, spyOnStorage, storageCalls, MARKUP, markupWasParsed, RGB } from './lib-features.mjs';

// The three bands as a person tells them apart: the name (also what is stored) and its colour.
const LEVELS = {
  low: { name: '低风险', colour: RGB.green },
  medium: { name: '中等风险', colour: RGB.orange },
  high: { name: '高风险', colour: RGB.red },
};

// Option indices chosen for questions 1 to 8, and what the result must show.
const SEQUENCES = [
  { answers: [0, 0, 0, 0, 0, 0, 0, 0], total: 0, level: 'low', index: 0 },
  { answers: [1, 2, 1, 0, 0, 0, 0, 0], total: 3, level: 'low', index: 13 },
  { answers: [0, 0, 0, 0, 0, 3, 0, 0], total: 1, level: 'low', index: 4 }, // "不清楚" scores 1
  { answers: [3, 1, 0, 0, 0, 0, 0, 0], total: 6, level: 'low', index: 25 }, // question 2's second option scores 3
  { answers: [3, 1, 0, 0, 0, 3, 0, 0], total: 7, level: 'medium', index: 29 },
  { answers: [3, 1, 3, 3, 1, 0, 0, 1], total: 14, level: 'medium', index: 58 },
  { answers: [3, 1, 3, 3, 1, 0, 0, 2], total: 15, level: 'high', index: 63 },
  { answers: [3, 2, 3, 3, 3, 1, 3, 3], total: 21, level: 'high', index: 88 },
  { answers: [3, 1, 3, 3, 3, 2, 3, 3], total: 24, level: 'high', index: 100 }, // question 6's third option scores 3
  { answers: [3, 2, 3, 3, 3, 3, 3, 3], total: 20, level: 'high', index: 83 },
];

/** What the quiz card shows now. */
function quizView(page) {
  return page.evaluate(() => {
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      q: document.getElementById('quizQ').textContent,
      opts: [...document.querySelectorAll('#quizOpts .quiz-opt')].map((b) => b.textContent),
      progress: document.getElementById('quizProgress').textContent,
      result: shown('quizResult'),
      retry: shown('quizRetry'),
    };
  });
}
/** What the quiz card must show for question n: the page's own record of it, drawn in full. */
async function questionView(page, n) {
  const { q, opts } = await page.evaluate((i) => quizData[i], n - 1);
  return { q, opts, progress: `第 ${n}/8 题`, result: false, retry: false };
}

/** Clicks an option of the question shown, as the user does. */
async function answer(page, idx) {
  await page.locator('#quizOpts .quiz-opt').nth(idx).click();
}

/**
 * Clicks the last option and, in the same task, measures the result box, so a bar that grew into
 * place through a transition would be caught at its starting width.
 */
function answerLastAndReadResult(page, idx) {
  return page.evaluate((idx) => {
    document.querySelectorAll('#quizOpts .quiz-opt')[idx].click();
    const box = document.getElementById('quizResult');
    const blocks = [...box.children];
    const style = (el) => getComputedStyle(el);
    const track = box.querySelector('.risk-meter');
    const bar = track?.querySelector('.risk-bar');
    return {
      cls: box.className,
      display: style(box).display,
      blocks: blocks.length,
      icon: blocks[0]?.textContent,
      iconSize: blocks[0] && style(blocks[0]).fontSize,
      name: blocks[1]?.textContent,
      nameLook: blocks[1] && [style(blocks[1]).fontSize, style(blocks[1]).fontWeight, style(blocks[1]).color],
      meterIsThird: blocks[2] === track || blocks[2]?.contains(track),
      barShare: bar && bar.getBoundingClientRect().width / track.clientWidth,
      barColour: bar && style(bar).backgroundColor,
      indexLine: blocks[3]?.textContent,
      indexLook: blocks[3] && [style(blocks[3]).fontSize, style(blocks[3]).color],
      advice: blocks[4]?.textContent,
      adviceLook: blocks[4] && [style(blocks[4]).fontSize, style(blocks[4]).color],
    };
  }, idx);
}

test('eight questions numbered as they come, every option of each scored, 24 at most', async (t) => {
  const { page, errors } = await openApp(t);
  const questions = await page.evaluate(() => quizData.map((item) => ({ q: item.q, options: item.opts.length, scores: item.scores })));
  assert.equal(questions.length, 8, 'the progress line counts to 8');
  for (const [i, { q, options, scores }] of questions.entries()) {
    assert.ok(q.startsWith(`${i + 1}. `), `question ${i + 1} is numbered as it comes: ${q}`);
    // An option without a score of its own does nothing when clicked.
    assert.equal(scores.length, options, `${q}: a score for each option`);
    assert.ok(scores.every((n) => Number.isInteger(n) && n >= 0), `${q}: scores ${scores}`);
  }
  const highest = questions.reduce((sum, { scores }) => sum + Math.max(...scores), 0);
  assert.equal(highest, 24, 'the risk line gives a score out of 24');
  assert.deepEqual(await page.evaluate(() => [quizStep, quizScore, document.getElementById('quizQ').textContent]), [0, 0, '']);
  assert.equal(await page.locator('#quizArea .card-header').textContent(), '📋 猝死风险评估');
  assert.deepEqual(errors, []);
});

test('entering the page starts at question 1 and each answer shows the next with its progress', async (t) => {
  const { page } = await openApp(t);
  await enterPage(page, 'quiz');
  assert.equal(await page.locator('#pageTitle').textContent(), '📋 风险评估');
  const highest = [3, 1, 3, 3, 3, 2, 3, 3]; // the option scoring 3 in every question
  for (let n = 1; n <= 8; n++) {
    assert.deepEqual(await quizView(page), await questionView(page, n));
    assert.deepEqual(await page.evaluate(() => [quizStep, quizScore]), [n - 1, 3 * (n - 1)]);
    await answer(page, highest[n - 1]);
  }
  const done = await quizView(page);
  assert.deepEqual(done, { q: '', opts: [], progress: '', result: true, retry: true });
  assert.equal(await page.locator('#quizRetry').textContent(), '重新评估');
});

test('answer sequences give the total, level, index, result box and stored result', async (t) => {
  const { page, context } = await openApp(t);
  await spyOnStorage(context);
  await restartWith(page);
  await enterPage(page, 'quiz');
  for (const s of SEQUENCES) {
    const level = LEVELS[s.level];
    // The icon and advice of the band, as the page's table of bands words them.
    const { icon, advice } = await page.evaluate((name) => riskLevels.find((l) => l.name === name) ?? {}, level.name);
    const label = `${s.answers.join('')} → ${s.total}`;
    // The first seven answers in one go; the clicks still go through each option's own button.
    await page.evaluate((answers) => {
      for (const idx of answers) document.querySelectorAll('#quizOpts .quiz-opt')[idx].click();
    }, s.answers.slice(0, 7));
    const last = await page.evaluate((idx) => quizData[7].scores[idx], s.answers[7]);
    assert.equal(await page.evaluate(() => quizScore), s.total - last, label);
    await page.evaluate(() => { window.__storageCalls.length = 0; });

    const r = await answerLastAndReadResult(page, s.answers[7]);
    assert.deepEqual(await page.evaluate(() => [quizStep, quizScore]), [8, s.total], label);
    assert.deepEqual({ ...r, barShare: undefined }, {
      cls: `quiz-result ${s.level}`,
      display: 'block',
      blocks: 5,
      icon,
      iconSize: '48px',
      name: level.name,
      nameLook: ['22px', '700', level.colour],
      meterIsThird: true,
      barShare: undefined,
      barColour: level.colour,
      indexLine: `风险指数: ${s.index}%`,
      indexLook: ['12px', RGB.text3],
      advice,
      adviceLook: ['13px', RGB.text2],
    }, label);
    assert.ok(Math.abs(r.barShare - s.index / 100) < 0.005, `${label}: bar at ${r.barShare}`);
    assert.deepEqual(await storageCalls(page), [['set', 'riskLevel', level.name], ['set', 'riskScore', String(s.total)]], label);
    assert.deepEqual(await page.evaluate(() => ({
      text: document.getElementById('riskSummary').textContent,
      children: document.getElementById('riskSummary').children.length,
    })), { text: `${level.name} · 上次评估得分 ${s.total}/24`, children: 0 }, label);
    assert.deepEqual(await quizView(page), { q: '', opts: [], progress: '', result: true, retry: true }, label);

    await page.locator('#quizRetry').click();
    assert.deepEqual(await quizView(page), await questionView(page, 1), `${label}: retry starts over`);
    assert.deepEqual(await page.evaluate(() => [quizStep, quizScore]), [0, 0]);
  }
  const last = SEQUENCES.at(-1);
  assert.deepEqual(await storageOf(page), { riskLevel: LEVELS[last.level].name, riskScore: String(last.total) });
});

test('leaving mid-quiz and coming back keeps the question and its running total', async (t) => {
  const { page } = await openApp(t);
  await enterPage(page, 'quiz');
  for (const idx of [1, 1, 2, 0]) await answer(page, idx); // 1 + 3 + 2 + 0
  const atFive = { view: await questionView(page, 5), state: [4, 6] };
  const read = async () => ({ view: await quizView(page), state: await page.evaluate(() => [quizStep, quizScore]) });
  await enterPage(page, 'dashboard');
  await enterPage(page, 'quiz');
  assert.deepEqual(await read(), atFive);
  await enterPage(page, 'quiz'); // its own sidebar button while shown
  assert.deepEqual(await read(), atFive);
  await page.evaluate(() => navTo('quiz'));
  assert.deepEqual(await read(), atFive);
  for (const idx of [3, 3, 3, 3]) await answer(page, idx); // + 3 + 1 + 3 + 3
  assert.equal(await page.locator('#riskSummary').textContent(), '高风险 · 上次评估得分 16/24');
});

test('entering the page after a result starts a new quiz and keeps the stored result and risk line', async (t) => {
  const ways = [
    { name: 'its sidebar button while the result is shown', go: (page) => enterPage(page, 'quiz') },
    { name: 'another page, then the sidebar', go: async (page) => { await enterPage(page, 'sos'); await enterPage(page, 'quiz'); } },
    { name: 'navTo from the dashboard', go: async (page) => { await enterPage(page, 'dashboard'); await page.evaluate(() => navTo('quiz')); } },
  ];
  const { page } = await openApp(t);
  for (const way of ways) {
    await t.test(way.name, async () => {
      await restartWith(page, {});
      await enterPage(page, 'quiz');
      for (const idx of [3, 1, 3, 3, 3, 2, 3, 3]) await answer(page, idx);
      const line = await page.locator('#riskSummary').textContent();
      const stored = await storageOf(page);
      assert.equal(line, '高风险 · 上次评估得分 24/24');
      assert.deepEqual(stored, { riskLevel: '高风险', riskScore: '24' });
      await way.go(page);
      assert.deepEqual(await quizView(page), await questionView(page, 1));
      assert.deepEqual(await page.evaluate(() => [quizStep, quizScore]), [0, 0]);
      assert.equal(await page.locator('#riskSummary').textContent(), line);
      assert.deepEqual(await storageOf(page), stored);
    });
  }
});

test('the dashboard link "立即测试" opens the quiz at question 1', async (t) => {
  const { page } = await openApp(t);
  await page.locator('#riskSummary a').click();
  assert.deepEqual(await quizView(page), await questionView(page, 1));
  assert.equal(await page.locator('.nav-item.active').getAttribute('data-page'), 'quiz');
  assert.equal(await page.locator('#pageTitle').textContent(), '📋 风险评估');
  assert.equal(new URL(page.url()).pathname, '/app.html');
});

test('the risk line: initial link, the after-quiz wording, and the start-up wording after a relaunch', async (t) => {
  const { page, context } = await openApp(t);
  const initial = () => page.evaluate(() => {
    const line = document.getElementById('riskSummary');
    const link = line.querySelector('a');
    return { text: line.textContent, link: link && [link.textContent, link.getAttribute('href')] };
  });
  assert.deepEqual(await initial(), { text: '尚未评估，立即测试', link: ['立即测试', '#'] });
  await enterPage(page, 'quiz');
  for (const idx of [1, 2, 1, 0, 0, 0, 0, 0]) await answer(page, idx);
  assert.deepEqual(await initial(), { text: '低风险 · 上次评估得分 3/24', link: null });

  await spyOnStorage(context);
  await restartWith(page);
  assert.deepEqual(await initial(), { text: '低风险 · 得分 3/24', link: null });
  const reads = (await storageCalls(page)).filter((c) => c[1] === 'riskLevel' || c[1] === 'riskScore');
  assert.deepEqual(reads, [['get', 'riskLevel'], ['get', 'riskScore']]);
  assert.deepEqual(await page.evaluate(() => document.getElementById('quizQ').textContent), '');
  await enterPage(page, 'quiz');
  assert.deepEqual(await quizView(page), await questionView(page, 1));
});

test('start-up restores the risk line from storage as plain text', async (t) => {
  const cases = [
    { storage: {}, text: '尚未评估，立即测试', link: true, scoreRead: false },
    { storage: { riskLevel: '', riskScore: '5' }, text: '尚未评估，立即测试', link: true, scoreRead: false },
    { storage: { riskLevel: '中等风险', riskScore: '9' }, text: '中等风险 · 得分 9/24', link: false, scoreRead: true },
    { storage: { riskLevel: '高风险', riskScore: '24' }, text: '高风险 · 得分 24/24', link: false, scoreRead: true },
    { storage: { riskLevel: '低风险', riskScore: '' }, text: '低风险 · 得分 /24', link: false, scoreRead: true },
    { storage: { riskLevel: '高风险', riskScore: 'abc' }, text: '高风险 · 得分 abc/24', link: false, scoreRead: true },
    { storage: { riskLevel: MARKUP, riskScore: '<b>7</b>' }, text: `${MARKUP} · 得分 <b>7</b>/24`, link: false, scoreRead: true },
  ];
  const { page, context, errors } = await openApp(t);
  await spyOnStorage(context);
  for (const c of cases) {
    await t.test(JSON.stringify(c.storage), async () => {
      await restartWith(page, c.storage);
      const line = await page.evaluate(() => {
        const el = document.getElementById('riskSummary');
        return { text: el.textContent, link: el.querySelector('a') !== null, elements: el.querySelectorAll('*').length };
      });
      assert.deepEqual(line, { text: c.text, link: c.link, elements: c.link ? 1 : 0 });
      const scoreRead = (await storageCalls(page)).some((call) => call[0] === 'get' && call[1] === 'riskScore');
      assert.equal(scoreRead, c.scoreRead);
      assert.equal(await markupWasParsed(page, ['riskSummary']), false);
      assert.deepEqual(errors, []);
    });
  }
});
