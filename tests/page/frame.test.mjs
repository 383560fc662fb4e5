// The application document's head, frame markup and style sheet, as the engine renders them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import pngjs from 'pngjs';
import { openApp, until, settled, computed, sameValue, PAGES } from './harness.mjs';
import { NARROW_UP_TO, SIDEBAR_LAYOUT, THEME } from '../shared/theme.mjs';


test('the head: document type, language, character set, viewport, title, one style and one script', async (t) => {
  const { page } = await openApp(t, { script: false });
  const head = await page.evaluate(() => ({
    doctype: document.doctype?.name,
    compatMode: document.compatMode,
    lang: document.documentElement.getAttribute('lang'),
    charset: document.querySelector('meta[charset]')?.getAttribute('charset'),
    characterSet: document.characterSet,
    viewport: document.querySelector('meta[name="viewport"]')?.getAttribute('content'),
    title: document.title,
    styles: [...document.querySelectorAll('style')].map((s) => s.parentElement.tagName),
    linkedSheets: document.querySelectorAll('link[rel~="stylesheet"]').length,
    scripts: [...document.querySelectorAll('script')].map((s) => ({ inline: !s.src, last: s === document.body.lastElementChild })),
    bodyOrder: [...document.body.children].map((e) => e.id || e.tagName),
  }));
  assert.deepEqual(head, {
    doctype: 'html',
    compatMode: 'CSS1Compat',
    lang: 'zh-CN',
    charset: 'UTF-8',
    characterSet: 'UTF-8',
    viewport: 'width=device-width,initial-scale=1.0',
    title: 'Aroven · Vimora',
    styles: ['HEAD'],
    linkedSheets: 0,
    scripts: [{ inline: true, last: true }],
    bodyOrder: ['app', 'toast', 'SCRIPT'],
  });
});

test('the frame as the markup leaves it at load', async (t) => {
  const { page } = await openApp(t, { script: false });
  const frame = await page.evaluate(() => {
    const app = document.getElementById('app');
    const [sidebar, main] = app.children;
    const logo = sidebar.children[0];
    const text = (sel, root = document) => root.querySelector(sel)?.textContent;
    return {
      appChildren: [...app.children].map((e) => `${e.tagName}.${e.className}`),
      sidebarChildren: [...sidebar.children].map((e) => e.className),
      logo: {
        icon: text('.icon', logo),
        name: text('.name', logo),
        ver: text('.ver', logo),
        nameAboveVersion: logo.querySelector('.name')?.nextElementSibling === logo.querySelector('.ver'),
      },
      buttons: [...sidebar.querySelectorAll('.nav-item')].map((b) => ({
        tag: b.tagName,
        page: b.dataset.page,
        nodes: [...b.childNodes].map((n) => (n.nodeType === 3 ? `text:${n.textContent}` : `${n.tagName}.${n.getAttribute('class') ?? '(none)'}:${n.textContent}`)),
        active: b.classList.contains('active'),
      })),
      mainChildren: [...main.children].map((e) => e.className),
      topbar: [...main.querySelector('.topbar').children].map((e) => e.className),
      title: { id: main.querySelector('.topbar .title')?.id, text: text('#pageTitle') },
      status: [...document.querySelector('.topbar .status').children].map((e) => `${e.id}.${e.className}:${e.textContent}`),
      sections: [...main.querySelector('.content').children].map((s) => `${s.id}.${s.className}`),
      toast: {
        className: document.getElementById('toast').className,
        inlineDisplay: document.getElementById('toast').style.display,
        shown: getComputedStyle(document.getElementById('toast')).display !== 'none',
      },
    };
  });
  assert.deepEqual(frame.appChildren.map((c) => c.split('.')[1]), ['sidebar', 'main']);
  assert.equal(frame.appChildren[0].split('.')[0], 'NAV');
  assert.deepEqual(frame.sidebarChildren, ['sidebar-logo', ...PAGES.map((p, i) => (i === 0 ? 'nav-item active' : 'nav-item'))]);
  assert.deepEqual(frame.logo, { icon: '🫀', name: 'Aroven Vimora', ver: 'v1.0', nameAboveVersion: true });
  assert.deepEqual(frame.buttons, PAGES.map((p, i) => ({
    tag: 'BUTTON',
    page: p.id,
    nodes: [`SPAN.ni:${p.icon}`, 'text: ', `SPAN.(none):${p.label}`],
    active: i === 0,
  })));
  assert.deepEqual(frame.mainChildren, ['topbar', 'content']);
  assert.deepEqual(frame.topbar, ['title', 'status']);
  assert.deepEqual(frame.title, { id: 'pageTitle', text: '📊 仪表盘' });
  assert.deepEqual(frame.status, ['clock.status-time:', '.status-dot:']);
  assert.deepEqual(frame.sections, PAGES.map((p, i) => `page-${p.id}.page${i === 0 ? ' active' : ''}`));
  assert.deepEqual(frame.toast, { className: 'toast', inlineDisplay: 'none', shown: false });
});

// Elements of the shared components and of the pages' classes, put beside the frame so that the
// style sheet's rules can be read whichever page's markup is there to use them.
const FIXTURE = `
<div id="fx">
  <p id="fxP">p</p>
  <div class="card" id="fxCard"><div class="card-header"><span class="chi">📞</span> 标题</div></div>
  <button class="btn-save" id="fxSave">保存</button>
  <div class="toggle" id="fxOff"></div><div class="toggle on" id="fxOn"></div>
  <div class="sched-row" style="width:600px"><div class="sched-item" id="fxItem"><label>标签</label><input type="time" id="fxTime"></div>
    <div class="sched-item"><label>模式</label><select id="fxSelect"><option>a</option></select></div></div>
  <span class="hr-badge normal" id="fxBadgeN">正常</span><span class="hr-badge warn" id="fxBadgeW">异常</span>
  <div class="quiz-result low" id="fxLow"></div><div class="quiz-result medium" id="fxMedium"></div><div class="quiz-result high" id="fxHigh"></div>
  <div class="kb-detail" id="fxKb"></div>
  <div class="chat-messages"><div class="chat-msg user" id="fxUser">u</div><div class="chat-msg ai" id="fxAi">a</div></div>
  <button class="sos-btn counting" id="fxSos">SOS</button>
</div>`;

// The theme's tokens: the other suites (the host's native background among them) take the colours
// from tests/shared/theme.mjs, which this holds to the style sheet.
test('the style sheet declares the theme\'s colours, and the window shows the page colour', async (t) => {
  const { page } = await openApp(t);
  const tokens = await computed(page, ':root', Object.keys(THEME).map((name) => `--${name}`));
  for (const [name, value] of Object.entries(THEME)) assert.ok(sameValue(tokens[`--${name}`], value), `--${name}: ${tokens[`--${name}`]}`);
  const body = await computed(page, 'body', ['backgroundColor', 'color']);
  assert.ok(sameValue(body.backgroundColor, THEME.bg), body.backgroundColor);
  assert.ok(sameValue(body.color, THEME.text), body.color);
});

// What the style sheet gives a person, each as a relation that a restyling keeps and a broken rule
// does not: one page at a time, the toast at the top centre whatever scrolls, a guide overlay over the
// whole window, and states (active, on, counting, a risk level) that look different from each other.
// (The body that never scrolls, text a drag does not select and the toast above the overlay letting
// clicks through: the tests below.)
test('what the style sheet gives a person', async (t) => {
  const { page } = await openApp(t);
  await page.evaluate((html) => document.body.insertAdjacentHTML('beforeend', html), FIXTURE);
  const seen = await page.evaluate(() => {
    const style = (sel, pseudo = null) => getComputedStyle(document.querySelector(sel), pseudo);
    const toast = document.getElementById('toast');
    toast.textContent = 'toast';
    toast.style.display = 'block';
    const toastBox = toast.getBoundingClientRect();
    const kb = document.getElementById('fxKb');
    const kbHidden = style('#fxKb').display;
    kb.classList.add('show');
    const kbBox = kb.getBoundingClientRect();
    const result = {
      pagesShown: [...document.querySelectorAll('.page')].filter((p) => getComputedStyle(p).display !== 'none').map((p) => p.id),
      toast: {
        fixed: style('#toast').position,
        centred: Math.abs(toastBox.x + toastBox.width / 2 - innerWidth / 2) <= 1,
        nearTop: toastBox.top < 60,
      },
      guide: { hidden: kbHidden, covers: [kbBox.x, kbBox.y, kbBox.width, kbBox.height].map(Math.round), fixed: style('#fxKb').position },
      window: [innerWidth, innerHeight],
      activeNavDiffers: style('.nav-item.active').backgroundColor !== style('.nav-item:not(.active)').backgroundColor,
      activeNav: style('.nav-item.active').backgroundColor,
      switchColours: [style('#fxOff').backgroundColor, style('#fxOn').backgroundColor],
      knob: [Number.parseFloat(style('#fxOff', '::after').left), Number.parseFloat(style('#fxOn', '::after').left)],
      bubbles: [style('#fxUser').alignSelf, style('#fxAi').alignSelf],
      levels: ['#fxLow', '#fxMedium', '#fxHigh'].map((sel) => style(sel).backgroundColor),
      sosCounting: document.getElementById('fxSos').getAnimations().map((a) => a.effect.getTiming().iterations),
    };
    kb.classList.remove('show');
    toast.style.display = 'none';
    return result;
  });
  assert.deepEqual(seen.pagesShown, ['page-dashboard'], 'one page at a time');
  assert.deepEqual(seen.toast, { fixed: 'fixed', centred: true, nearTop: true });
  assert.deepEqual(seen.guide, { hidden: 'none', covers: [0, 0, ...seen.window], fixed: 'fixed' });
  assert.ok(seen.activeNavDiffers);
  assert.ok(sameValue(seen.activeNav, THEME.green), seen.activeNav);
  assert.notEqual(seen.switchColours[0], seen.switchColours[1], 'a switch on looks different from one off');
  assert.ok(seen.knob[1] > seen.knob[0], `the knob of a switch on sits further right: ${seen.knob}`);
  assert.deepEqual(seen.bubbles, ['flex-end', 'flex-start'], 'the person\'s messages on the right, the advisor\'s on the left');
  assert.equal(new Set(seen.levels).size, 3, `each risk level its own colour: ${seen.levels}`);
  assert.deepEqual(seen.sosCounting, [Infinity], 'the SOS button pulses while it counts');
});

test('the sidebar and SOS buttons keep the engine\'s control font; the other buttons and fields take the document font', async (t) => {
  const { page } = await openApp(t);
  const fonts = await page.evaluate(() => {
    const plain = document.createElement('button');
    document.body.append(plain);
    const font = (el) => getComputedStyle(el).fontFamily;
    return {
      control: font(plain),
      document: font(document.body),
      sidebar: [...document.querySelectorAll('.nav-item')].map(font),
      sos: font(document.getElementById('sosBtn')),
      others: [...document.querySelectorAll('.btn-save, .quiz-opt, .kb-close, .chat-input-row button, .chat-input-row input, .sched-item input, .sched-item select, #emergencyContact')].map(font),
    };
  });
  assert.notEqual(fonts.control, fonts.document);
  assert.deepEqual(fonts.sidebar, Array(7).fill(fonts.control));
  assert.equal(fonts.sos, fonts.control);
  assert.ok(fonts.others.length >= 10, `fields and buttons found: ${fonts.others.length}`);
  assert.deepEqual(fonts.others, Array(fonts.others.length).fill(fonts.document));
});

test('a focused text field in a schedule box takes the accent border; a focused select keeps its own', async (t) => {
  const { page } = await openApp(t);
  await page.evaluate((html) => document.body.insertAdjacentHTML('beforeend', html), FIXTURE);
  await page.evaluate(() => document.getElementById('fxTime').focus());
  await settled(page, '#fxTime');
  const time = await computed(page, '#fxTime', ['borderTopColor', 'outlineStyle']);
  assert.ok(sameValue(time.borderTopColor, THEME.green), time.borderTopColor);
  assert.equal(time.outlineStyle, 'none');
  await page.evaluate(() => document.getElementById('fxSelect').focus());
  await settled(page, '#fxSelect');
  const select = await computed(page, '#fxSelect', ['borderTopColor']);
  assert.ok(sameValue(select.borderTopColor, THEME.border), select.borderTopColor);
});

test('the status dot blinks down to 0.3 at the middle of its cycle', async (t) => {
  const { page } = await openApp(t);
  const opacity = await page.evaluate(() => {
    const [blink] = document.querySelector('.status-dot').getAnimations();
    blink.pause();
    return [0, 1000, 2000 - 1e-6].map((ms) => { blink.currentTime = ms; return Number(getComputedStyle(document.querySelector('.status-dot')).opacity); });
  });
  assert.equal(opacity[0], 1);
  assert.ok(Math.abs(opacity[1] - 0.3) < 1e-6, `opacity at 1 s: ${opacity[1]}`);
  assert.ok(opacity[2] > 0.99, `opacity at the end of the cycle: ${opacity[2]}`);
});

test(`the narrow layout holds up to ${NARROW_UP_TO} CSS px wide`, async (t) => {
  const { page } = await openApp(t);
  const widths = [[600, true], [NARROW_UP_TO, true], [NARROW_UP_TO + 1, false], [1100, false], [NARROW_UP_TO, true]];
  for (const [width, narrow] of widths) {
    await t.test(`${width} px: ${narrow ? 'narrow' : 'wide'}`, async () => {
      await page.setViewportSize({ width, height: 720 });
      // the buttons ease into their new padding
      await until(page, () => [...document.querySelectorAll('.nav-item')].every((b) => b.getAnimations().length === 0 && getComputedStyle(b).padding.indexOf('.') < 0));
      const look = await page.evaluate(() => {
        const shown = (el) => getComputedStyle(el).display !== 'none' && el.getBoundingClientRect().width > 0;
        const buttons = [...document.querySelectorAll('.nav-item')];
        const first = getComputedStyle(buttons[0]);
        return {
          sidebar: document.querySelector('.sidebar').getBoundingClientRect().width,
          logoIcon: shown(document.querySelector('.sidebar-logo .icon')),
          name: shown(document.querySelector('.sidebar-logo .name')),
          ver: shown(document.querySelector('.sidebar-logo .ver')),
          labels: buttons.map((b) => shown(b.querySelector('span:not(.ni)'))),
          icons: buttons.map((b) => shown(b.querySelector('.ni'))),
          centred: first.justifyContent === 'center',
          padding: first.padding,
          iconSize: getComputedStyle(buttons[0].querySelector('.ni')).fontSize,
          contentPadding: getComputedStyle(document.querySelector('.content')).padding,
          topbarPadding: getComputedStyle(document.querySelector('.topbar')).padding,
        };
      });
      const layout = SIDEBAR_LAYOUT[narrow ? 'narrow' : 'wide'];
      const { top, left } = layout.padding;
      assert.deepEqual(look, {
        sidebar: layout.width,
        logoIcon: true,
        name: layout.logoText,
        ver: layout.logoText,
        labels: Array(7).fill(layout.labels),
        icons: Array(7).fill(true),
        centred: layout.centred,
        padding: top === left ? top : `${top} ${left}`,
        iconSize: layout.iconSize,
        contentPadding: '20px',
        topbarPadding: '12px 20px',
      });
    });
  }
});

test('the body never scrolls: a tall page scrolls inside the content area with top bar and sidebar fixed', async (t) => {
  const { page, errors } = await openApp(t, { viewport: { width: 820, height: 420 } });
  const before = await page.evaluate(() => ({
    overflows: document.querySelector('.content').scrollHeight > document.querySelector('.content').clientHeight,
    scrollbarRules: (() => {
      const rules = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules]);
      const rule = (sel) => rules.find((r) => r.selectorText === sel)?.style;
      const bar = rule('.content::-webkit-scrollbar');
      const thumb = rule('.content::-webkit-scrollbar-thumb');
      return { bar: bar?.width, thumb: [thumb?.background || thumb?.backgroundColor, thumb?.borderRadius] };
    })(),
    documentHeight: document.documentElement.scrollHeight,
    innerHeight,
  }));
  assert.equal(before.overflows, true, 'the dashboard should be taller than a 420 px window');
  assert.equal(before.documentHeight, before.innerHeight);
  // headless Chromium hides scrollbars, so the content area's scrollbar is read from its rules
  assert.deepEqual(before.scrollbarRules, { bar: '4px', thumb: ['var(--border)', '2px'] });

  const box = await page.locator('.content').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, 400);
  await until(page, () => document.querySelector('.content').scrollTop > 0);
  await page.evaluate(() => {
    window.__inputs = [];
    addEventListener('wheel', (e) => window.__inputs.push(`wheel on ${e.target.closest('.sidebar') ? 'sidebar' : 'other'}`), { passive: true });
    addEventListener('keydown', (e) => window.__inputs.push(e.key));
  });
  const sidebarBox = await page.locator('.sidebar').boundingBox();
  await page.mouse.move(sidebarBox.x + 20, sidebarBox.y + sidebarBox.height - 20);
  await page.mouse.wheel(0, 400);
  await page.keyboard.press('End');
  // The page has had both, and a later wheel over the content has moved it: the engine takes input
  // in order, so whatever the first two were to scroll has scrolled by now.
  const scrolled = await page.evaluate(() => document.querySelector('.content').scrollTop);
  const contentNow = await page.locator('.content').boundingBox();
  await page.mouse.move(contentNow.x + contentNow.width / 2, contentNow.y + contentNow.height / 2);
  await page.mouse.wheel(0, -100);
  await until(page, (top) => document.querySelector('.content').scrollTop < top, scrolled);
  assert.deepEqual(await page.evaluate(() => window.__inputs.slice(0, 2)), ['wheel on sidebar', 'End']);
  const after = await page.evaluate(() => ({
    windowScroll: [scrollX, scrollY, document.scrollingElement.scrollTop, document.body.scrollTop],
    topbarTop: document.querySelector('.topbar').getBoundingClientRect().top,
    sidebarTop: document.querySelector('.sidebar').getBoundingClientRect().top,
  }));
  assert.deepEqual(after, { windowScroll: [0, 0, 0, 0], topbarTop: 0, sidebarTop: 0 });
  assert.deepEqual(errors, []);
});

test('hovering the active sidebar button leaves it green with white text; another button takes the hover look', async (t) => {
  const { page } = await openApp(t);
  for (const [button, background, colour] of [
    ['.nav-item[data-page="dashboard"]', THEME.green, '#FFFFFF'],
    ['.nav-item[data-page="sos"]', THEME.card, THEME.text],
  ]) {
    await page.hover(button);
    await settled(page, button);
    const look = await computed(page, button, ['backgroundColor', 'color']);
    assert.ok(sameValue(look.backgroundColor, background), `${button} background ${look.backgroundColor}`);
    assert.ok(sameValue(look.color, colour), `${button} colour ${look.color}`);
  }
  // and the hovered look of a button stays after it becomes the active one
  await page.click('.nav-item[data-page="sos"]');
  await settled(page, '.nav-item[data-page="sos"]');
  const look = await computed(page, '.nav-item[data-page="sos"]', ['backgroundColor', 'color']);
  assert.ok(sameValue(look.backgroundColor, THEME.green) && sameValue(look.color, '#FFFFFF'), JSON.stringify(look));
});

/** The colour of one pixel of the page as rendered, read from a 1 × 1 screenshot. */
async function pixelAt(page, x, y) {
  const { data } = pngjs.PNG.sync.read(await page.screenshot({ clip: { x, y, width: 1, height: 1 } }));
  return [data[0], data[1], data[2]];
}

test('a toast shown over the first-aid overlay lies above it and lets clicks through to it', async (t) => {
  const { page } = await openApp(t);
  await page.click('.nav-item[data-page="knowledge"]');
  await page.locator('#kbGrid .kb-card').first().click();
  await page.evaluate(() => toast('已保存'));
  await settled(page, '#toast');
  // a point of the toast's top padding, clear of its rounded corners and its text, over the backdrop
  const point = await page.evaluate(() => {
    const r = document.getElementById('toast').getBoundingClientRect();
    const x = Math.floor(r.left + r.width / 2);
    const y = Math.floor(r.top + 4);
    return { x, y, hit: document.elementFromPoint(x, y)?.id };
  });
  assert.equal(point.hit, 'kbDetail');
  const [r, g, b] = await pixelAt(page, point.x, point.y);
  assert.ok(Math.abs(r - 16) <= 3 && Math.abs(g - 185) <= 3 && Math.abs(b - 129) <= 3, `pixel under the toast: ${[r, g, b]}`);
  // the click goes through the toast to the backdrop, which closes the overlay
  await page.mouse.click(point.x, point.y);
  assert.equal(await page.evaluate(() => document.getElementById('kbDetail').classList.contains('show')), false);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('toast')).display), 'block');
});

test('text cannot be selected by dragging across the interface', async (t) => {
  const { page } = await openApp(t);
  for (const [from, to] of [['.sidebar-logo .name', '.nav-item[data-page="schedule"]'], ['#pageTitle', '.hr-panel'], ['.st-label', '#riskSummary']]) {
    const a = await page.locator(from).first().boundingBox();
    const b = await page.locator(to).first().boundingBox();
    await page.mouse.move(a.x + 1, a.y + a.height / 2);
    await page.mouse.down();
    await page.mouse.move(b.x + b.width - 2, b.y + b.height / 2, { steps: 5 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => getSelection().toString()), '', `dragging from ${from} to ${to}`);
  }
});

test('fields still take typed input although text selection is off', async (t) => {
  const { page } = await openApp(t);
  await page.click('.nav-item[data-page="sos"]');
  await page.click('#emergencyContact');
  await page.keyboard.type('138 0000');
  assert.equal(await page.inputValue('#emergencyContact'), '138 0000');
});
