// First-aid guides: the cards, each guide's body exactly, and the overlay's ways of opening and
// closing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inPage } from './raw-strings.mjs';
import { goTo, sharedApp } from './session.mjs';
import { THEME, rgb } from '../shared/theme.mjs';

const app = sharedApp();

const CARDS = [
  { id: 'cpr', icon: '❤️', title: '心肺复苏 CPR', desc: '心脏骤停时的胸外按压与人工呼吸' },
  { id: 'aed', icon: '⚡', title: 'AED 使用指南', desc: '自动体外除颤器的操作步骤' },
  { id: 'heimlich', icon: '🫁', title: '海姆立克急救法', desc: '异物窒息时的腹部冲击法' },
  { id: 'fast', icon: '🧠', title: '脑卒中 FAST 识别', desc: '快速判断中风的4个信号' },
  { id: 'bleed', icon: '🩸', title: '大出血止血法', desc: '严重外伤出血的紧急处理' },
  { id: 'burn', icon: '🔥', title: '烧伤急救处理', desc: '不同烧伤程度的应急措施' },
];

// Each step is its plain text, or [bold lead-in, plain rest].
const GUIDES = {
  cpr: {
    heading: '❤️ 心肺复苏 CPR',
    intro: '当患者无意识、无呼吸或仅有濒死喘息时，立即进行CPR。',
    steps: ['确认环境安全，检查患者反应', '呼叫急救：拨打120，取AED', '双手掌根重叠，置于胸骨下半段',
      '按压深度5-6cm，频率100-120次/分钟', '每30次按压后，进行2次人工呼吸', '持续进行，直到AED到达或急救人员接手'],
    warning: { text: '⚠️ 黄金抢救时间仅4分钟，及时CPR可提高生存率2-3倍！', color: rgb(THEME.orange) },
  },
  aed: {
    heading: '⚡ AED 使用指南',
    intro: 'AED是公共场所常见的救命设备，任何人都可以使用。',
    steps: ['开机：按下电源按钮', '贴电极片：按图示贴在患者裸露的胸部（右上胸、左下胸）', '插上电极连接线',
      'AED自动分析心律，请勿触碰患者', '如需电击，AED会语音提示"建议电击"，按下电击按钮',
      '电击后立即继续CPR，2分钟后AED会再次分析'],
  },
  heimlich: {
    heading: '🫁 海姆立克急救法',
    intro: '适用于成人气道异物梗阻。患者无法说话、呼吸困难、面色发紫。',
    steps: ['站在患者背后，双臂环抱其腰部', '一手握拳，拇指侧对准肚脐上方两横指处', '另一手抓住拳头，快速向内上方冲击',
      '每次冲击应有力、快速，连续5次', '检查口腔是否有异物排出，必要时重复操作'],
  },
  fast: {
    heading: '🧠 脑卒中FAST识别法',
    intro: '每延迟1分钟，就有190万个脑细胞死亡。快速识别至关重要。',
    steps: [['F (Face 面部)', '：让患者微笑，是否一侧面部下垂？'], ['A (Arms 手臂)', '：让患者闭眼双臂平举，是否一侧无力下垂？'],
      ['S (Speech 语言)', '：让患者重复简单句子，是否含糊不清？'], ['T (Time 时间)', '：出现以上任一症状，立即拨打120！']],
    warning: { text: '🚨 记住：时间就是大脑！溶栓治疗窗口仅4.5小时。', color: rgb(THEME.red) },
  },
  bleed: {
    heading: '🩸 大出血止血法',
    steps: ['立即用干净布料直接压迫伤口', '持续用力按压至少10分钟，不要中途掀开查看', '如血液浸透，在原敷料上加层，不要移除底层',
      '抬高出血部位（高于心脏）', '如四肢大出血，可使用止血带（记录绑扎时间）', '保持患者温暖，防止休克'],
  },
  burn: {
    heading: '🔥 烧伤急救处理',
    steps: ['立即用流动冷水冲洗烧伤部位至少15分钟', '小心脱去烧伤处的衣物和首饰（不要强行撕扯）', '用干净保鲜膜或无菌敷料覆盖伤处',
      '不要涂抹牙膏、酱油等偏方！', '大面积烧伤（>10%体表面积）立即就医', '化学烧伤：大量清水冲洗30分钟以上'],
  },
};

/** The overlay's state and the panel's body, read as a list of parts. */
function overlay(page) {
  return inPage(page, () => {
    const detail = document.getElementById('kbDetail');
    const inner = document.getElementById('kbDetailInner');
    const bold = (e) => Number(getComputedStyle(e).fontWeight) >= 600;
    const parts = [...inner.children].map((el) => {
      if (/^H2$/.test(el.tagName)) return { kind: 'heading', text: el.textContent };
      if (el.classList.contains('kb-steps')) {
        return {
          kind: 'steps',
          steps: [...el.children].map((step) => {
            const kids = [...step.childNodes].filter((n) => n.nodeType !== Node.TEXT_NODE || n.textContent !== '');
            const first = kids[0];
            const isLead = first && first.nodeType === Node.ELEMENT_NODE && bold(first);
            return {
              className: step.className,
              value: isLead ? [first.textContent, kids.slice(1).map((n) => n.textContent).join('')] : step.textContent,
              elements: step.querySelectorAll('*').length,
            };
          }),
        };
      }
      if (el.classList.contains('kb-close')) return { kind: 'close', tag: el.tagName, text: el.textContent };
      if (el.tagName === 'P') {
        return el.style.color ? { kind: 'warning', text: el.textContent, color: el.style.color }
          : { kind: 'intro', text: el.textContent };
      }
      return { kind: 'other', tag: el.tagName, className: el.className, text: el.textContent };
    });
    return {
      open: detail.classList.contains('show'),
      visible: getComputedStyle(detail).display !== 'none' && detail.getClientRects().length > 0,
      parts,
    };
  });
}

function expectedParts(id) {
  const g = GUIDES[id];
  const parts = [{ kind: 'heading', text: g.heading }];
  if (g.intro) parts.push({ kind: 'intro', text: g.intro });
  parts.push({
    kind: 'steps',
    steps: g.steps.map((s) => ({ className: 'kb-step', value: s, elements: Array.isArray(s) ? 1 : 0 })),
  });
  if (g.warning) parts.push({ kind: 'warning', ...g.warning });
  parts.push({ kind: 'close', tag: 'BUTTON', text: '✕ 关闭' });
  return parts;
}

test('six cards in table order, each with its icon, title and description; re-entering redraws the same', async () => {
  const { page, errors } = await app.fresh();
  const read = () => inPage(page, () => [...document.getElementById('kbGrid').children].map((card) => ({
    className: card.className,
    parts: [...card.children].map((c) => [c.className, c.textContent]),
  })));
  const expected = CARDS.map((c) => ({
    className: 'kb-card',
    parts: [['kb-icon', c.icon], ['kb-title', c.title], ['kb-desc', c.desc]],
  }));
  assert.deepEqual(await read(), expected, 'filled at start-up');
  await goTo(page, 'knowledge');
  await goTo(page, 'knowledge');
  assert.deepEqual(await read(), expected, 'entering the page twice still shows six cards');
  assert.deepEqual(await inPage(page, () => knowledgeBase.map((g) => g.id)), CARDS.map((c) => c.id));
  assert.deepEqual(errors, []);
});

test('a click on each card opens its guide exactly; the close button closes it', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'knowledge');
  assert.deepEqual(await overlay(page), { open: false, visible: false, parts: [] }, 'closed and empty at load');
  for (const [i, { id }] of CARDS.entries()) {
    await page.locator('#kbGrid .kb-card').nth(i).click();
    const shown = await overlay(page);
    assert.equal(shown.open, true, id);
    assert.equal(shown.visible, true, id);
    assert.deepEqual(shown.parts, expectedParts(id), id);
    await page.locator('#kbDetailInner .kb-close').click();
    assert.equal((await overlay(page)).open, false, `${id}: closed by its button`);
  }
  assert.deepEqual(errors, []);
});

test('showKBDetail with an id no guide has changes nothing, open or closed', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'knowledge');
  const unknown = ['nope', '', 'CPR', ' cpr', 'toString', '__proto__', 'constructor', 0, null, undefined];
  const state = () => inPage(page, () => ({
    className: document.getElementById('kbDetail').className,
    html: document.getElementById('kbDetailInner').innerHTML,
  }));
  const closed = await state();
  for (const id of unknown) {
    await inPage(page, (x) => showKBDetail(x), id);
    assert.deepEqual(await state(), closed, `closed, id ${String(id)}`);
  }
  await inPage(page, () => showKBDetail('heimlich'));
  const open = await state();
  for (const id of unknown) {
    await inPage(page, (x) => showKBDetail(x), id);
    assert.deepEqual(await state(), open, `open, id ${String(id)}`);
  }
  assert.deepEqual((await overlay(page)).parts, expectedParts('heimlich'));
  assert.deepEqual(errors, []);
});

test('closeKB hides the overlay and keeps the panel; another guide replaces it with one close button', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'knowledge');
  await inPage(page, () => showKBDetail('cpr'));
  await inPage(page, () => closeKB());
  const closed = await overlay(page);
  assert.equal(closed.open, false);
  assert.equal(closed.visible, false);
  assert.deepEqual(closed.parts, expectedParts('cpr'), 'the panel keeps its content until the next guide');
  await inPage(page, () => closeKB());
  assert.equal((await overlay(page)).open, false, 'closing twice is harmless');

  for (const id of ['aed', 'aed', 'burn']) {
    await inPage(page, (x) => showKBDetail(x), id);
    assert.deepEqual((await overlay(page)).parts, expectedParts(id), `${id} alone, one close button`);
    assert.equal(await page.locator('#kbDetail .kb-close').count(), 1);
  }
  assert.deepEqual(errors, []);
});

test('clicks inside the panel keep the overlay open; a click on the backdrop closes it', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'knowledge');
  await page.locator('#kbGrid .kb-card').nth(3).click(); // fast
  const insideClicks = [
    ['the heading', () => page.locator('#kbDetailInner h2').click()],
    ['the introduction', () => page.locator('#kbDetailInner p').first().click()],
    ['a step', () => page.locator('#kbDetailInner .kb-step').nth(2).click()],
    ['a bold lead-in', () => page.locator('#kbDetailInner .kb-step').first().locator('*').first().click()],
    ['the steps box padding', () => page.locator('#kbDetailInner .kb-steps').click({ position: { x: 4, y: 4 } })],
    ['the panel padding', () => page.locator('#kbDetailInner').click({ position: { x: 6, y: 6 } })],
  ];
  for (const [what, click] of insideClicks) {
    await click();
    assert.equal((await overlay(page)).open, true, `a click on ${what} leaves the overlay open`);
  }
  const box = await page.locator('#kbDetailInner').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height + 10);
  assert.equal((await overlay(page)).open, false, 'a click below the panel closes');

  await inPage(page, () => showKBDetail('cpr'));
  await page.locator('#kbDetail').click({ position: { x: 10, y: 10 } });
  assert.equal((await overlay(page)).open, false, 'a click in the top-left corner closes');
  assert.deepEqual(errors, []);
});

test('the overlay covers the sidebar: a click there lands on the backdrop and does not navigate', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'knowledge');
  await page.locator('#kbGrid .kb-card').first().click();
  const chatButton = await page.locator('.nav-item[data-page="chat"]').boundingBox();
  await page.mouse.click(chatButton.x + chatButton.width / 2, chatButton.y + chatButton.height / 2);
  assert.equal((await overlay(page)).open, false);
  assert.equal(await page.locator('#pageTitle').textContent(), '🆘 急救知识');
  assert.equal(await page.locator('#page-knowledge').evaluate((el) => el.classList.contains('active')), true);
  assert.deepEqual(errors, []);
});

test('leaving the page hides the open overlay with it; coming back shows the same guide', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'knowledge');
  await page.locator('#kbGrid .kb-card').nth(4).click(); // bleed
  await inPage(page, () => navTo('chat'));
  let state = await overlay(page);
  assert.equal(state.visible, false, 'hidden together with its page');
  assert.equal(await page.locator('#page-chat').isVisible(), true);
  await page.clock.runFor(5000);
  await inPage(page, () => navTo('knowledge'));
  state = await overlay(page);
  assert.equal(state.open, true);
  assert.equal(state.visible, true);
  assert.deepEqual(state.parts, expectedParts('bleed'));
  assert.deepEqual(errors, []);
});
