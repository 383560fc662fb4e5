// First-aid guides: the cards and each guide's body as the page's table of guides gives them, and the
// overlay's ways of opening and closing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inPage } from './raw-strings.mjs';
import { goTo, sharedApp } from './session.mjs';
import { rgb } from '../shared/theme.mjs';

const app = sharedApp();

/** The page's own table of guides. */
function guides(page) {
  return inPage(page, () => knowledgeBase);
}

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

/**
 * The panel's parts for a guide of the page's table, drawn in full: its icon and heading (the card
 * title unless the guide names its own), the introduction, each step (a bold lead-in as its own
 * element), the warning in its colour, and the one close button.
 */
function partsFor(guide) {
  const c = guide.content;
  const parts = [{ kind: 'heading', text: `${guide.icon} ${c.heading ?? guide.title}` }];
  if (c.intro) parts.push({ kind: 'intro', text: c.intro });
  parts.push({
    kind: 'steps',
    steps: c.steps.map((s) => ({ className: 'kb-step', value: s, elements: Array.isArray(s) ? 1 : 0 })),
  });
  if (c.warning) parts.push({ kind: 'warning', text: c.warning.text, color: rgb(c.warning.color) });
  parts.push({ kind: 'close', tag: 'BUTTON', text: '✕ 关闭' });
  return parts;
}

/** partsFor the guide with that id. */
async function expectedParts(page, id) {
  const guide = (await guides(page)).find((g) => g.id === id);
  assert.ok(guide, `a guide ${id}`);
  return partsFor(guide);
}

test('six cards in table order, each with its icon, title and description; re-entering redraws the same', async () => {
  const { page, errors } = await app.fresh();
  const read = () => inPage(page, () => [...document.getElementById('kbGrid').children].map((card) => ({
    className: card.className,
    parts: [...card.children].map((c) => [c.className, c.textContent]),
  })));
  const table = await guides(page);
  assert.equal(table.length, 6);
  assert.equal(new Set(table.map((g) => g.id)).size, 6, 'each card opens a guide of its own');
  const expected = table.map((g) => ({
    className: 'kb-card',
    parts: [['kb-icon', g.icon], ['kb-title', g.title], ['kb-desc', g.desc]],
  }));
  assert.deepEqual(await read(), expected, 'filled at start-up');
  await goTo(page, 'knowledge');
  await goTo(page, 'knowledge');
  assert.deepEqual(await read(), expected, 'entering the page twice still shows six cards');
  assert.deepEqual(errors, []);
});

test('a click on each card opens its guide exactly; the close button closes it', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'knowledge');
  assert.deepEqual(await overlay(page), { open: false, visible: false, parts: [] }, 'closed and empty at load');
  const table = await guides(page);
  const has = (part) => table.filter((g) => part(g.content)).length;
  assert.ok(has((c) => c.heading) && has((c) => c.intro) && has((c) => !c.intro) && has((c) => c.warning)
    && has((c) => c.steps.some(Array.isArray)), 'between them the guides have every optional part, so each is seen drawn');
  for (const [i, guide] of table.entries()) {
    const { id } = guide;
    await page.locator('#kbGrid .kb-card').nth(i).click();
    const shown = await overlay(page);
    assert.equal(shown.open, true, id);
    assert.equal(shown.visible, true, id);
    assert.deepEqual(shown.parts, partsFor(guide), id);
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
  assert.deepEqual((await overlay(page)).parts, await expectedParts(page, 'heimlich'));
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
  assert.deepEqual(closed.parts, await expectedParts(page, 'cpr'), 'the panel keeps its content until the next guide');
  await inPage(page, () => closeKB());
  assert.equal((await overlay(page)).open, false, 'closing twice is harmless');

  for (const id of ['aed', 'aed', 'burn']) {
    await inPage(page, (x) => showKBDetail(x), id);
    assert.deepEqual((await overlay(page)).parts, await expectedParts(page, id), `${id} alone, one close button`);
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
  assert.deepEqual(state.parts, await expectedParts(page, 'bleed'));
  assert.deepEqual(errors, []);
});
