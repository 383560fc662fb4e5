// What assistive technology learns about the page: roles, names and states as Chromium's full
// accessibility tree reports them, scene by scene, and the live parts that follow the page's state.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedApp, goTo } from './session.mjs';
import { PAGES } from '../shared/app-facts.mjs';

const app = sharedApp({ random: 0.5 });

/**
 * The accessibility node of every element that `selector` matches, in document order: null for an
 * element the tree leaves out (hidden, or hidden from assistive technology), else
 * { role, name, description, <property>: value… }.
 */
async function axNodes(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const byElement = new Map(nodes.filter((n) => n.backendDOMNodeId && !n.ignored).map((n) => [n.backendDOMNodeId, n]));
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector });
    const found = [];
    for (const nodeId of nodeIds) {
      const { node } = await cdp.send('DOM.describeNode', { nodeId });
      const ax = byElement.get(node.backendNodeId);
      found.push(ax ? {
        role: ax.role?.value,
        name: ax.name?.value ?? '',
        description: ax.description?.value ?? '',
        ...Object.fromEntries((ax.properties ?? []).map((p) => [p.name, p.value.value])),
      } : null);
    }
    return found;
  } finally {
    await cdp.detach();
  }
}

const pageNamed = (id) => PAGES.find((p) => p.id === id);
const REMINDERS = [['久坐提醒', 'true'], ['喝水提醒', 'true'], ['护眼提醒', 'true'], ['伸展提醒', 'true'], ['就寝提醒', 'false']];

// Each scene brings the page into a state; each row names an element and what the tree must say
// about it: role and name, and any of description or the properties (checked, level, live…);
// `null` means the element is not in the tree at all.
const SCENES = [
  {
    name: 'the frame at start-up',
    rows: [
      ['nav.sidebar', { role: 'navigation', name: '功能导航' }],
      ...PAGES.map(({ id, label }) => [`.nav-item[data-page="${id}"]`, { role: 'button', name: label }]),
      ['#pageTitle', { role: 'heading', name: pageNamed('dashboard').title, level: 1 }],
      ['#page-dashboard', { role: 'region', name: pageNamed('dashboard').label }],
      ...PAGES.slice(1).map(({ id }) => [`#page-${id}`, null]),
      ['#toast', null],
    ],
  },
  {
    name: 'each page shown by its sidebar button is a region named by its label, under a heading',
    act: async (page) => { await goTo(page, 'chat'); },
    rows: [
      ['#page-chat', { role: 'region', name: pageNamed('chat').label }],
      ['#page-dashboard', null],
      ['#pageTitle', { role: 'heading', name: pageNamed('chat').title, level: 1 }],
      ['#chatMsgs', { role: 'log', name: '对话记录', live: 'polite' }],
    ],
  },
  {
    name: 'the heart-rate trace is an image that tells the rate and its badge',
    rows: [['#hrCanvas', { role: 'image', name: (page) => page.evaluate(() =>
      `心率 ${document.getElementById('liveHR').textContent} BPM · ${document.getElementById('hrBadge').textContent}`) }]],
  },
  {
    name: 'a rate out of range: the text alternative carries the warning badge',
    act: async (page) => { await page.evaluate(() => { baseHR = 140; updateHR(); }); },
    rows: [['#hrCanvas', { role: 'image', name: '心率 120 BPM · ⚠️ 异常' }]],
  },
  {
    name: 'reminder switches: role switch, the reminder as name, the state as checked',
    act: async (page) => { await goTo(page, 'reminders'); },
    rows: REMINDERS.map(([title, on], i) =>
      [`.reminder-item:nth-child(${i + 1}) .toggle`, { role: 'switch', name: title, checked: on }]),
  },
  {
    name: 'a switch clicked reports its new state',
    act: async (page) => {
      await goTo(page, 'reminders');
      await page.click('.reminder-item:nth-child(1) .toggle');
      await page.click('.reminder-item:nth-child(5) .toggle');
    },
    rows: [
      ['.reminder-item:nth-child(1) .toggle', { role: 'switch', name: '久坐提醒', checked: 'false' }],
      ['.reminder-item:nth-child(5) .toggle', { role: 'switch', name: '就寝提醒', checked: 'true' }],
    ],
  },
  {
    name: 'the SOS button at rest: named with its hold, described by the hint; the countdown silent and empty',
    act: async (page) => { await goTo(page, 'sos'); },
    rows: [
      ['#sosBtn', { role: 'button', name: 'SOS 紧急求救：按住 3 秒触发', description: '长按 SOS 按钮 3 秒 · 自动拨打 120 并通知紧急联系人' }],
      ['#sosCount', null],
      ['#sosCountSpoken', { role: 'timer', name: '', live: 'assertive', atomic: true }],
    ],
  },
  {
    // The figure inside the button is part of the button; the one a screen reader hears is outside it.
    name: 'the SOS countdown is an assertive timer beside the button while it is held',
    act: async (page) => {
      await goTo(page, 'sos');
      await page.locator('#sosBtn').dispatchEvent('mousedown');
      await page.clock.runFor(1000);
    },
    rows: [
      ['#sosBtn', { role: 'button', name: 'SOS 紧急求救：按住 3 秒触发' }],
      ['#sosCountSpoken', { role: 'timer', live: 'assertive', atomic: true }],
    ],
  },
  {
    name: 'the alarm is an assertive alert',
    act: async (page) => {
      await goTo(page, 'sos');
      await page.locator('#sosBtn').dispatchEvent('mousedown');
      await page.clock.runFor(3000);
    },
    rows: [['#toast', { role: 'alert', name: '', live: 'assertive', atomic: true }]],
  },
  {
    name: 'its disclaimer, like every other toast, is a polite status',
    act: async (page) => {
      await goTo(page, 'sos');
      await page.locator('#sosBtn').dispatchEvent('mousedown');
      await page.clock.runFor(5000);
    },
    rows: [['#toast', { role: 'status', live: 'polite', atomic: true }]],
  },
  {
    name: 'a question is a group named by the question and described by the progress; its options are buttons',
    act: async (page) => {
      await goTo(page, 'quiz');
      await page.click('.quiz-opt:nth-child(1)');
    },
    rows: [
      ['#quizOpts', { role: 'group', name: '2. 是否有心脏病家族史？', description: '第 2/8 题' }],
      ...['无', '有，一级亲属（父母/兄弟姐妹）', '有，二级亲属'].map((text, i) =>
        [`.quiz-opt:nth-child(${i + 1})`, { role: 'button', name: text }]),
    ],
  },
  {
    name: 'the first-aid overlay is a dialog named by its guide, its close button named',
    act: async (page) => {
      await goTo(page, 'knowledge');
      await page.locator('.kb-card').nth(3).click();
    },
    rows: [
      ['#kbDetail', { role: 'dialog', name: '脑卒中FAST识别法', modal: true }],
      ['#kbDetailInner h2', { role: 'heading', name: '🧠 脑卒中FAST识别法', level: 2 }],
      ['.kb-close', { role: 'button', name: '关闭' }],
    ],
  },
  {
    name: 'another guide renames the dialog',
    act: async (page) => {
      await goTo(page, 'knowledge');
      await page.locator('.kb-card').nth(3).click();
      await page.click('.kb-close');
      await page.locator('.kb-card').nth(0).click();
    },
    rows: [['#kbDetail', { role: 'dialog', name: '心肺复苏 CPR' }]],
  },
  {
    name: 'the typing indicator is one named image in the log; the reply replaces it',
    act: async (page) => {
      await goTo(page, 'chat');
      await page.fill('#chatInput', '睡眠');
      await page.press('#chatInput', 'Enter');
    },
    rows: [
      ['#chatMsgs .typing', [{ role: 'image', name: '正在输入' }, null, null]],
      ['#chatMsgs', { role: 'log', live: 'polite' }],
    ],
  },
];

function matches(actual, expected) {
  if (expected === null || actual === null) return actual === expected;
  return Object.entries(expected).every(([k, v]) => actual[k] === v);
}

for (const scene of SCENES) {
  test(`accessibility tree: ${scene.name}`, async () => {
    const { page, errors } = await app.fresh();
    if (scene.act) await scene.act(page);
    for (const [selector, expectation] of scene.rows) {
      const nodes = await axNodes(page, selector);
      const expected = await Promise.all([].concat(expectation).map(async (e) => (e && typeof e.name === 'function'
        ? { ...e, name: await e.name(page) } : e)));
      const wanted = Array.isArray(expectation) ? expected : nodes.map(() => expected[0]);
      assert.ok(nodes.length > 0, `${selector} matches an element`);
      assert.equal(nodes.length, wanted.length, `${selector}: number of elements`);
      nodes.forEach((node, i) => assert.ok(matches(node, wanted[i]),
        `${selector} [${i}]: ${JSON.stringify(node)} should have ${JSON.stringify(wanted[i])}`));
    }
    assert.deepEqual(errors, []);
  });
}

test('the shown page\'s sidebar button, and only that one, is marked as the current page', async () => {
  const { page } = await app.fresh();
  const current = () => page.evaluate(() => [...document.querySelectorAll('.nav-item')]
    .filter((b) => b.getAttribute('aria-current') === 'page').map((b) => b.dataset.page));
  assert.deepEqual(await current(), ['dashboard']);
  for (const { id } of [...PAGES.slice(1), PAGES[0], PAGES[3], PAGES[3]]) {
    await page.click(`.nav-item[data-page="${id}"]`);
    assert.deepEqual(await current(), [id]);
  }
  await page.evaluate(() => navTo('nope'));
  assert.deepEqual(await current(), ['quiz']);
});

test('the trace\'s text alternative is written when it reads differently, never on an unchanged tick', async () => {
  const { page } = await app.fresh();
  const writes = () => page.evaluate(() => window.__labelWrites);
  await page.evaluate(() => {
    window.__labelWrites = 0;
    new MutationObserver((records) => { window.__labelWrites += records.length; })
      .observe(hrCanvas, { attributes: true, attributeFilter: ['aria-label'] });
  });
  // The page's clock stands still, so each tick computes the same rate.
  await page.evaluate(() => { updateHR(); updateHR(); updateHR(); });
  assert.equal(await writes(), 0);
  await page.evaluate(() => { baseHR = 100; updateHR(); updateHR(); });
  assert.equal(await writes(), 1);
  assert.equal(await page.evaluate(() => hrCanvas.getAttribute('aria-label')),
    await page.evaluate(() => `心率 ${liveHR.textContent} BPM · ${hrBadge.textContent}`));
});

// The focus goes to the retry button after the last answer; the result is its description, so a
// screen reader reads the level and the advice with it. Each question comes in a group of its own,
// whose name a screen reader speaks as the focus enters it.
test('the retry button is described by the result; each question is a new group named by it', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'quiz');
  await page.evaluate(() => { window.__groups = [document.getElementById('quizOpts')]; });
  for (let q = 1; q <= 8; q++) {
    await page.click('.quiz-opt:nth-child(1)');
    if (q < 8) await page.evaluate(() => window.__groups.push(document.getElementById('quizOpts')));
  }
  const groups = await page.evaluate(() => ({
    distinct: new Set(window.__groups).size,
    connected: window.__groups.filter((g) => g.isConnected).length,
  }));
  assert.deepEqual(groups, { distinct: 8, connected: 1 }, 'a new group for each question, the old ones gone');
  const [retry] = await axNodes(page, '#quizRetry');
  assert.equal(retry.role, 'button');
  assert.equal(retry.name, '重新评估');
  for (const part of ['低风险', '风险指数: 0%', '你的生活方式较健康，猝死风险较低。保持当前习惯，建议每年体检。']) {
    assert.ok(retry.description.includes(part), `the description ${JSON.stringify(retry.description)} tells ${part}`);
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), 'quizRetry');
  assert.deepEqual(errors, []);
});
