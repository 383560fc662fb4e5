// How the page builds elements: one template helper whose every interpolation is escaped. What a
// person meets of each builder's output; fixed data holding markup characters, shown as text in
// every builder; and the helper refusing the ways around it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { inPage } from './raw-strings.mjs';
import { sharedApp } from './session.mjs';

const app = sharedApp({ random: 0.5 });

// What a person meets of each builder's output: the texts as shown, the controls as a keyboard
// and a screen reader find them (role, name, state, reachable by Tab), and what carries meaning in
// the look (emphasis, the warning's colour, the risk bar's length). `run` brings the page there;
// `see` reads it. (Escaping: the tables below and markup-contexts.test.mjs.)
const BUILT = [
  {
    name: 'the reminder rows: a named switch each, on or off, reached by Tab',
    run: () => { renderReminders(); },
    see: () => [...document.querySelectorAll('#reminderList .reminder-item')].map((row) => {
      const toggle = row.querySelector('[role="switch"]');
      return [row.querySelector('.ri-icon').textContent, row.querySelector('.ri-title').textContent,
        row.querySelector('.ri-desc').textContent, toggle.getAttribute('aria-label'), toggle.getAttribute('aria-checked'), toggle.tabIndex];
    }).filter((_, i) => i === 0 || i === 4),
    expected: [['🪑', '久坐提醒', '每45分钟提醒起身活动', '久坐提醒', 'true', 0], ['😴', '就寝提醒', '23:00提醒准备入睡', '就寝提醒', 'false', 0]],
  },
  {
    name: 'the options of a question: buttons named by their text',
    run: () => { quizStep = 1; showQuizQ(); },
    see: () => [...document.querySelectorAll('#quizOpts > *')].map((b) => `${b.tagName} ${b.textContent}`),
    expected: ['BUTTON 无', 'BUTTON 有，一级亲属（父母/兄弟姐妹）', 'BUTTON 有，二级亲属'],
  },
  {
    name: 'a quiz result: icon, level in its colour, a bar as long as the index, the index and the advice',
    run: () => { navTo('quiz'); quizStep = 8; quizScore = 7; showQuizQ(); },
    see: () => {
      const box = document.getElementById('quizResult');
      const [icon, level, , index, advice] = box.children;
      const bar = box.querySelector('.risk-bar');
      return {
        texts: [icon.textContent, level.textContent, index.textContent, advice.textContent],
        levelColour: getComputedStyle(level).color,
        barColour: getComputedStyle(bar).backgroundColor,
        barShare: Math.round((bar.getBoundingClientRect().width / bar.parentElement.getBoundingClientRect().width) * 100),
      };
    },
    expected: {
      texts: ['⚠️', '中等风险', '风险指数: 29%', '存在一定风险因素，建议改善作息、增加运动、控制烟酒。定期体检不可忽视。'],
      levelColour: 'rgb(245, 158, 11)', barColour: 'rgb(245, 158, 11)', barShare: 29,
    },
  },
  {
    name: 'a guide card: a button reached by Tab, with icon, title and description',
    run: () => { renderKnowledge(); },
    see: () => {
      const card = document.querySelector('#kbGrid > *');
      return [card.getAttribute('role'), card.tabIndex, ...[...card.children].map((e) => e.textContent)];
    },
    expected: ['button', 0, '❤️', '心肺复苏 CPR', '心脏骤停时的胸外按压与人工呼吸'],
  },
  {
    name: 'a guide: heading, steps with bold lead-ins, the warning in red, a named close button',
    run: () => { showKBDetail('fast'); },
    see: () => {
      const inner = document.getElementById('kbDetailInner');
      const last = inner.querySelector('p:last-of-type');
      const close = inner.querySelector('button');
      return {
        heading: `${inner.querySelector('h2').tagName} ${inner.querySelector('h2').textContent}`,
        intro: inner.querySelector('p').textContent,
        steps: [...inner.querySelectorAll('.kb-step')].map((s) => s.textContent),
        leadIns: [...inner.querySelectorAll('.kb-step')].map((s) => Number(getComputedStyle(s.firstElementChild).fontWeight) >= 600 && s.firstElementChild.textContent),
        warning: [last.textContent, getComputedStyle(last).color],
        close: [close.getAttribute('aria-label'), close.textContent],
      };
    },
    expected: {
      heading: 'H2 🧠 脑卒中FAST识别法',
      intro: '每延迟1分钟，就有190万个脑细胞死亡。快速识别至关重要。',
      steps: ['F (Face 面部)：让患者微笑，是否一侧面部下垂？', 'A (Arms 手臂)：让患者闭眼双臂平举，是否一侧无力下垂？',
        'S (Speech 语言)：让患者重复简单句子，是否含糊不清？', 'T (Time 时间)：出现以上任一症状，立即拨打120！'],
      leadIns: ['F (Face 面部)', 'A (Arms 手臂)', 'S (Speech 语言)', 'T (Time 时间)'],
      warning: ['🚨 记住：时间就是大脑！溶栓治疗窗口仅4.5小时。', 'rgb(239, 68, 68)'],
      close: ['关闭', '✕ 关闭'],
    },
  },
  {
    name: 'a guide step holding ">" shows it',
    run: () => { showKBDetail('burn'); },
    see: () => [...document.querySelectorAll('#kbDetailInner .kb-step')].map((s) => s.textContent).filter((t) => t.includes('>')),
    expected: ['大面积烧伤（>10%体表面积）立即就医'],
  },
  {
    name: 'a message as typed (trimmed), and one typing indicator named for a screen reader',
    run: () => { chatInput.value = ' <b>x</b> & "q" '; sendChat(); },
    see: () => {
      const [user, reply] = [...document.querySelectorAll('#chatMsgs .chat-msg')].slice(-2);
      return {
        user: [user.className, user.textContent],
        dots: [...reply.children].map((d) => `${d.getAttribute('role') ?? '-'} ${d.getAttribute('aria-label') ?? '-'} ${d.getAttribute('aria-hidden') ?? '-'}`),
      };
    },
    expected: { user: ['chat-msg user', '<b>x</b> & "q"'], dots: ['img 正在输入 -', '- - true', '- - true'] },
  },
  {
    name: 'the schedule summary: each time and the mode, the times emphasised',
    run: () => {
      localStorage.setItem('schedule', '{"workStart":"<b>8</b>","workEnd":"18:00","sleep":"23:00","wake":"07:00","mode":"overtime"}');
      showScheduleStatus();
    },
    see: () => {
      const card = document.getElementById('scheduleStatus');
      const grid = card.children[1];
      return {
        header: card.children[0].textContent,
        times: [...grid.children].map((line) => [line.textContent, line.querySelector('strong')?.textContent]),
        mode: card.children[2].textContent,
      };
    },
    expected: {
      header: '📋 当前作息状态',
      times: [['🌅 上班: <b>8</b>', '<b>8</b>'], ['🌆 下班: 18:00', '18:00'], ['😴 入睡: 23:00', '23:00'], ['⏰ 起床: 07:00', '07:00']],
      mode: '📊 当前模式: 加班模式',
    },
  },
  {
    name: 'the work modes: the label shown, the value stored',
    run: () => {},
    see: () => [...document.getElementById('schMode').options].map((o) => [o.value, o.textContent]),
    expected: [['normal', '标准模式'], ['overtime', '加班模式'], ['weekend', '周末模式']],
  },
];

for (const { name, run, see, expected } of BUILT) {
  test(`built markup: ${name}`, async () => {
    const { page, errors } = await app.fresh();
    await page.evaluate(run);
    assert.deepEqual(await page.evaluate(see), expected);
    assert.deepEqual(errors, []);
  });
}

// Fixed data is trusted today, but the next entry someone adds to a table must not be able to
// turn into markup in one section and not in another.
const PAYLOAD = '"><img src=x onerror="window.__pwned=1">&amp;<b>b</b>\'';
const TABLES = [
  ['a reminder', (p) => { reminders[0].title = p; reminders[0].desc = p; reminders[0].icon = p; renderReminders(); },
    '#reminderList', (p) => [['.ri-title', 'text', p], ['.ri-desc', 'text', p], ['.ri-icon', 'text', p], ['.toggle', 'aria-label', p]]],
  ['a question option', (p) => { quizData[0].opts[0] = p; quizStep = 0; showQuizQ(); },
    '#quizOpts', (p) => [['.quiz-opt', 'text', p]]],
  ['a risk level', (p) => { Object.assign(riskLevels[0], { icon: p, name: p, advice: p }); quizStep = 8; quizScore = 0; showQuizQ(); },
    '#quizResult', (p) => [['div:nth-child(1)', 'text', p], ['div:nth-child(2)', 'text', p], ['div:nth-child(5)', 'text', p]]],
  ['a guide card', (p) => { Object.assign(knowledgeBase[0], { icon: p, title: p, desc: p }); renderKnowledge(); },
    '#kbGrid', (p) => [['.kb-icon', 'text', p], ['.kb-title', 'text', p], ['.kb-desc', 'text', p]]],
  ['a guide body', (p) => {
    Object.assign(knowledgeBase[3].content, { heading: p, intro: p, steps: [[p, p], p], warning: { color: 'red', text: p } });
    showKBDetail('fast');
  }, '#kbDetailInner', (p) => [['h2', 'text', `🧠 ${p}`], ['p', 'text', p], ['strong', 'text', p], ['.kb-step + .kb-step', 'text', p],
    ['p[style]', 'text', p]]],
  ['a work mode', (p) => { scheduleModes[0].label = p; fillScheduleModes(); }, '#schMode', (p) => [['option', 'text', p]]],
];

test('fixed data holding markup characters is shown as text by every builder, and nothing runs', async () => {
  const { page, errors } = await app.fresh();
  for (const [what, build, root, checks] of TABLES) {
    await app.fresh();
    await inPage(page, () => { window.__pwned = 0; });
    await page.evaluate(`(${build})(${JSON.stringify(PAYLOAD)})`);
    const found = await inPage(page, (sel, rows) => rows.map(([css, kind]) => {
      const el = document.querySelector(`${sel} ${css}`);
      if (!el) return null;
      return kind === 'text' ? el.textContent : el.getAttribute(kind);
    }).concat([document.querySelectorAll(`${sel} img, ${sel} b`).length]), root, checks(PAYLOAD));
    assert.deepEqual(found, [...checks(PAYLOAD).map(([, , text]) => text), 0], what);
    assert.equal(await inPage(page, () => window.__pwned), 0, what);
  }
  assert.deepEqual(errors, []);
});

test('the helper: values escaped in text and in attributes, built pieces and lists kept, the ways around it refused', async () => {
  const { page } = await app.fresh();
  const result = await inPage(page, (p) => {
    const scratch = document.createElement('div');
    document.body.append(scratch);
    const item = (x) => markup`<i>${x}</i>`;
    setMarkup(scratch, markup`<span title="${p}" data-n="${7}">${p}</span>${[item(1), item('<2>')]}${item(p)}`);
    const span = scratch.querySelector('span');
    const refusals = [
      () => setMarkup(scratch, '<b>plain text</b>'),
      () => appendMarkup(scratch, { text: '<b>look-alike</b>' }),
      () => markup`<p>${markup`<b>1</b>` + markup`<b>2</b>`}</p>`,
    ].map((f) => { try { f(); return 'accepted'; } catch (e) { return e.name; } });
    return {
      title: span.getAttribute('title'),
      n: span.dataset.n,
      text: span.textContent,
      italics: [...scratch.querySelectorAll('i')].map((i) => i.textContent),
      elements: scratch.querySelectorAll('*').length,
      refusals,
      after: scratch.querySelectorAll('b').length,
    };
  }, PAYLOAD);
  assert.deepEqual(result, {
    title: PAYLOAD,
    n: '7',
    text: PAYLOAD,
    italics: ['1', '<2>', PAYLOAD],
    elements: 4,
    refusals: ['TypeError', 'TypeError', 'TypeError'],
    after: 0,
  });
});

test('markup reaches the document only through the helper', async () => {
  const source = await readFile(fileURLToPath(new URL('../../dist/app.html', import.meta.url)), 'utf8');
  const script = source.slice(source.lastIndexOf('<script>'));
  const uses = [...script.matchAll(/^.*\b(innerHTML|outerHTML|insertAdjacentHTML|createContextualFragment|document\.write)\b.*$/gm)]
    .map((m) => m[0].trim());
  assert.deepEqual(uses, [
    'el.innerHTML = checkedMarkup(built);',
    "el.insertAdjacentHTML('beforeend', checkedMarkup(built));",
  ]);
});
