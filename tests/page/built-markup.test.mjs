// How the page builds elements: one template helper whose every interpolation is escaped. The
// markup each builder produces, exactly; fixed data holding markup characters, shown as text in
// every builder; and the helper refusing the ways around it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { inPage } from './raw-strings.mjs';
import { sharedApp } from './session.mjs';

const app = sharedApp({ random: 0.5 });

// What each builder produces, serialised by the engine. `run` brings the page there, `read` names
// the element whose content is compared.
const BUILT = [
  {
    name: 'a reminder row, switched on and switched off',
    run: () => { renderReminders(); },
    read: '#reminderList',
    pick: (html) => html.match(/<div class="reminder-item">.*?<\/div><\/div><\/div>/g).filter((_, i) => i === 0 || i === 4),
    expected: [
      '<div class="reminder-item"><span class="ri-icon">🪑</span><div class="ri-info"><div class="ri-title">久坐提醒</div>'
        + '<div class="ri-desc">每45分钟提醒起身活动</div></div><div class="ri-toggle"><div class="toggle on" role="switch" '
        + 'aria-checked="true" aria-label="久坐提醒" tabindex="0" data-index="0" '
        + 'onclick="toggleReminder(reminders[this.dataset.index].id)" onkeydown="activateOnKey(event)">'
        + '</div></div></div>',
      '<div class="reminder-item"><span class="ri-icon">😴</span><div class="ri-info"><div class="ri-title">就寝提醒</div>'
        + '<div class="ri-desc">23:00提醒准备入睡</div></div><div class="ri-toggle"><div class="toggle" role="switch" '
        + 'aria-checked="false" aria-label="就寝提醒" tabindex="0" data-index="4" '
        + 'onclick="toggleReminder(reminders[this.dataset.index].id)" onkeydown="activateOnKey(event)">'
        + '</div></div></div>',
    ],
  },
  {
    name: 'the option buttons of a question',
    run: () => { quizStep = 1; showQuizQ(); },
    read: '#quizOpts',
    expected: '<button class="quiz-opt" data-index="0" onclick="answerQuiz(+this.dataset.index)">无</button>'
      + '<button class="quiz-opt" data-index="1" onclick="answerQuiz(+this.dataset.index)">有，一级亲属（父母/兄弟姐妹）</button>'
      + '<button class="quiz-opt" data-index="2" onclick="answerQuiz(+this.dataset.index)">有，二级亲属</button>',
  },
  {
    name: 'a quiz result',
    run: () => { quizStep = 8; quizScore = 7; showQuizQ(); },
    read: '#quizResult',
    expected: '<div style="font-size:48px">⚠️</div>'
      // The colour and the bar's width are set on the built elements, which writes the style out anew.
      + '<div style="font-size: 22px; font-weight: 700; margin: 8px 0px; color: var(--orange);">中等风险</div>'
      + '<div class="risk-meter"><div class="risk-bar" style="width: 29%; background: var(--orange);"></div></div>'
      + '<div style="font-size:12px;color:var(--text3)">风险指数: 29%</div>'
      + '<div style="font-size:13px;color:var(--text2);margin-top:12px;line-height:1.6">存在一定风险因素，建议改善作息、增加运动、控制烟酒。定期体检不可忽视。</div>',
  },
  {
    name: 'a guide card',
    run: () => { renderKnowledge(); },
    read: '#kbGrid',
    pick: (html) => html.match(/<div class="kb-card".*?<\/div><\/div>/)[0],
    expected: '<div class="kb-card" role="button" tabindex="0" data-index="0" '
      + 'onclick="showKBDetail(knowledgeBase[this.dataset.index].id)" onkeydown="activateOnKey(event)">'
      + '<div class="kb-icon">❤️</div>'
      + '<div class="kb-title">心肺复苏 CPR</div><div class="kb-desc">心脏骤停时的胸外按压与人工呼吸</div></div>',
  },
  {
    name: 'a guide with bold lead-ins and a warning, and its close button',
    run: () => { showKBDetail('fast'); },
    read: '#kbDetailInner',
    expected: '<h2>🧠 脑卒中FAST识别法</h2><p>每延迟1分钟，就有190万个脑细胞死亡。快速识别至关重要。</p><div class="kb-steps">'
      + '<div class="kb-step"><strong>F (Face 面部)</strong>：让患者微笑，是否一侧面部下垂？</div>'
      + '<div class="kb-step"><strong>A (Arms 手臂)</strong>：让患者闭眼双臂平举，是否一侧无力下垂？</div>'
      + '<div class="kb-step"><strong>S (Speech 语言)</strong>：让患者重复简单句子，是否含糊不清？</div>'
      + '<div class="kb-step"><strong>T (Time 时间)</strong>：出现以上任一症状，立即拨打120！</div></div>'
      + '<p class="kb-warning" style="color: rgb(239, 68, 68);">🚨 记住：时间就是大脑！溶栓治疗窗口仅4.5小时。</p>'
      + '<button class="kb-close" aria-label="关闭" onclick="closeKB()">✕ 关闭</button>',
  },
  {
    name: 'a guide step holding ">"',
    run: () => { showKBDetail('burn'); },
    read: '#kbDetailInner',
    pick: (html) => html.match(/<div class="kb-step">[^<]*&gt;[^<]*<\/div>/)[0],
    expected: '<div class="kb-step">大面积烧伤（&gt;10%体表面积）立即就医</div>',
  },
  {
    name: 'a message and its typing indicator',
    run: () => { chatInput.value = ' <b>x</b> & "q" '; sendChat(); },
    read: '#chatMsgs',
    pick: (html) => html.slice(html.indexOf('<div class="chat-msg user">')),
    expected: '<div class="chat-msg user">&lt;b&gt;x&lt;/b&gt; &amp; "q"</div><div class="chat-msg ai">'
      + '<span class="typing" role="img" aria-label="正在输入"></span><span class="typing" aria-hidden="true"></span>'
      + '<span class="typing" aria-hidden="true"></span></div>',
  },
  {
    name: 'the schedule summary',
    run: () => {
      localStorage.setItem('schedule', '{"workStart":"<b>8</b>","workEnd":"18:00","sleep":"23:00","wake":"07:00","mode":"overtime"}');
      showScheduleStatus();
    },
    read: '#scheduleStatus',
    expected: '<div class="card-header"><span class="chi">📋</span> 当前作息状态</div>'
      + '<div style="display:grid;grid-template-columns:1fr 1fr;gap:6px;font-size:13px">'
      + '<div>🌅 上班: <strong>&lt;b&gt;8&lt;/b&gt;</strong></div><div>🌆 下班: <strong>18:00</strong></div>'
      + '<div>😴 入睡: <strong>23:00</strong></div><div>⏰ 起床: <strong>07:00</strong></div></div>'
      + '<div style="margin-top:8px;font-size:12px;color:var(--green)">📊 当前模式: 加班模式</div>',
  },
  {
    name: 'the work modes',
    run: () => {},
    read: '#schMode',
    expected: '<option value="normal">标准模式</option><option value="overtime">加班模式</option><option value="weekend">周末模式</option>',
  },
];

for (const { name, run, read, pick, expected } of BUILT) {
  test(`built markup: ${name}`, async () => {
    const { page, errors } = await app.fresh();
    await page.evaluate(run);
    const html = await page.evaluate((sel) => document.querySelector(sel).innerHTML, read);
    assert.deepEqual(pick ? pick(html) : html, expected);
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
