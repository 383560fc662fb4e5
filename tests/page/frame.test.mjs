// The application document's head, frame markup and style sheet, as the engine renders them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import pngjs from 'pngjs';
import { openApp, until, settled, computed, sameValue, PAGES } from './harness.mjs';
import { NARROW_UP_TO, SIDEBAR_LAYOUT, THEME } from '../shared/theme.mjs';

// The document's font list: the Windows fonts in this order, the generic family last. Fonts that
// stand in for them on other systems may come in between.
const FONT = { fontList: ['PingFang SC', 'Microsoft YaHei', 'Segoe UI'] };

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

const STYLE_RULES = [
  // theme tokens
  ...Object.entries(THEME).map(([name, value]) => [':root', `--${name}`, value]),
  [':root', '--border-active', THEME.green],
  [':root', '--radius', '14px'], [':root', '--radius-sm', '10px'], [':root', '--font', FONT],
  // every element and the body
  ['#fxP', 'marginTop', '0px'], ['#fxP', 'paddingLeft', '0px'], ['#fxP', 'boxSizing', 'border-box'],
  ['body', 'fontFamily', FONT], ['body', 'backgroundColor', THEME.bg], ['body', 'color', THEME.text],
  ['body', 'height', '720px'], ['body', 'overflowY', 'hidden'], ['body', 'overflowX', 'hidden'], ['body', 'userSelect', 'none'],
  // frame
  ['#app', 'display', 'flex'], ['#app', 'height', '720px'],
  ['.sidebar', 'width', '200px'], ['.sidebar', 'flexShrink', '0'], ['.sidebar', 'backgroundColor', THEME.surface],
  ['.sidebar', 'borderRightWidth', '1px'], ['.sidebar', 'borderRightStyle', 'solid'], ['.sidebar', 'borderRightColor', THEME.border],
  ['.sidebar', 'flexDirection', 'column'], ['.sidebar', 'paddingTop', '16px'], ['.sidebar', 'paddingLeft', '0px'],
  ['.sidebar-logo', 'display', 'flex'], ['.sidebar-logo', 'columnGap', '10px'], ['.sidebar-logo', 'paddingBottom', '20px'],
  ['.sidebar-logo', 'paddingLeft', '16px'], ['.sidebar-logo', 'borderBottomColor', THEME.border], ['.sidebar-logo', 'marginBottom', '8px'],
  ['.sidebar-logo .icon', 'fontSize', '28px'],
  ['.sidebar-logo .name', 'fontSize', '16px'], ['.sidebar-logo .name', 'fontWeight', '700'],
  ['.sidebar-logo .name', 'webkitTextFillColor', 'rgba(0, 0, 0, 0)'], ['.sidebar-logo .name', 'webkitBackgroundClip', 'text'],
  ['.sidebar-logo .name', 'backgroundImage', 'linear-gradient(135deg, rgb(16, 185, 129), rgb(52, 211, 153))'],
  ['.sidebar-logo .ver', 'fontSize', '10px'], ['.sidebar-logo .ver', 'color', THEME.text3],
  ['.nav-item:not(.active)', 'display', 'flex'], ['.nav-item:not(.active)', 'alignItems', 'center'],
  ['.nav-item:not(.active)', 'columnGap', '10px'], ['.nav-item:not(.active)', 'paddingLeft', '16px'], ['.nav-item:not(.active)', 'paddingTop', '10px'],
  ['.nav-item:not(.active)', 'marginLeft', '8px'], ['.nav-item:not(.active)', 'marginTop', '2px'], ['.nav-item:not(.active)', 'width', '183px'],
  ['.nav-item:not(.active)', 'borderTopLeftRadius', '10px'], ['.nav-item:not(.active)', 'borderTopStyle', 'none'],
  ['.nav-item:not(.active)', 'backgroundColor', 'rgba(0, 0, 0, 0)'], ['.nav-item:not(.active)', 'color', THEME.text2],
  ['.nav-item:not(.active)', 'fontSize', '13px'], ['.nav-item:not(.active)', 'fontWeight', '500'], ['.nav-item:not(.active)', 'textAlign', 'left'],
  ['.nav-item:not(.active)', 'cursor', 'pointer'], ['.nav-item:not(.active)', 'transitionProperty', 'all'], ['.nav-item:not(.active)', 'transitionDuration', '0.2s'],
  ['.nav-item.active', 'backgroundColor', THEME.green], ['.nav-item.active', 'color', '#FFFFFF'], ['.nav-item.active', 'fontWeight', '600'],
  ['.nav-item .ni', 'fontSize', '16px'],
  ['.main', 'flexGrow', '1'], ['.main', 'flexDirection', 'column'], ['.main', 'overflowX', 'hidden'], ['.main', 'overflowY', 'hidden'],
  ['.topbar', 'display', 'flex'], ['.topbar', 'justifyContent', 'space-between'], ['.topbar', 'alignItems', 'center'],
  ['.topbar', 'paddingTop', '12px'], ['.topbar', 'paddingLeft', '20px'], ['.topbar', 'backgroundColor', THEME.surface],
  ['.topbar', 'borderBottomWidth', '1px'], ['.topbar', 'borderBottomColor', THEME.border], ['.topbar', 'flexShrink', '0'],
  ['#pageTitle', 'fontSize', '15px'], ['#pageTitle', 'fontWeight', '600'],
  ['.topbar .status', 'display', 'flex'], ['.topbar .status', 'columnGap', '16px'], ['.topbar .status', 'fontSize', '12px'],
  ['#clock', 'color', THEME.text2],
  ['.status-dot', 'width', '8px'], ['.status-dot', 'height', '8px'], ['.status-dot', 'borderTopLeftRadius', '50%'],
  ['.status-dot', 'backgroundColor', THEME.green], ['.status-dot', 'animationDuration', '2s'],
  ['.status-dot', 'animationIterationCount', 'infinite'], ['.status-dot', 'animationTimingFunction', 'ease'],
  ['.content', 'flexGrow', '1'], ['.content', 'overflowY', 'auto'], ['.content', 'paddingTop', '20px'], ['.content', 'paddingLeft', '20px'],
  ['.page:not(.active)', 'display', 'none'], ['.page.active', 'display', 'block'],
  ['.page.active', 'animationName', 'fadeIn'], ['.page.active', 'animationDuration', '0.3s'], ['.page.active', 'animationTimingFunction', 'ease'],
  // shared components
  ['#fxCard', 'backgroundColor', THEME.card], ['#fxCard', 'borderTopColor', THEME.border], ['#fxCard', 'borderTopWidth', '1px'],
  ['#fxCard', 'borderTopLeftRadius', '14px'], ['#fxCard', 'paddingTop', '20px'],
  ['#fxCard .card-header', 'display', 'flex'], ['#fxCard .card-header', 'columnGap', '8px'], ['#fxCard .card-header', 'marginBottom', '12px'],
  ['#fxCard .card-header', 'fontSize', '14px'], ['#fxCard .card-header', 'fontWeight', '600'], ['#fxCard .chi', 'fontSize', '18px'],
  ['#fxSave', 'paddingLeft', '24px'], ['#fxSave', 'paddingTop', '10px'], ['#fxSave', 'backgroundColor', THEME.green],
  ['#fxSave', 'borderTopStyle', 'none'], ['#fxSave', 'borderTopLeftRadius', '8px'], ['#fxSave', 'color', '#FFFFFF'],
  ['#fxSave', 'fontSize', '13px'], ['#fxSave', 'fontWeight', '600'], ['#fxSave', 'fontFamily', FONT],
  ['#fxSave', 'cursor', 'pointer'], ['#fxSave', 'marginTop', '16px'],
  ['#fxOff', 'width', '44px'], ['#fxOff', 'height', '24px'], ['#fxOff', 'borderTopLeftRadius', '12px'],
  ['#fxOff', 'backgroundColor', THEME.border], ['#fxOff', 'borderTopWidth', '1px'], ['#fxOff', 'borderTopColor', 'rgba(0, 0, 0, 0)'],
  ['#fxOff', 'cursor', 'pointer'], ['#fxOff', 'position', 'relative'],
  ['#fxOn', 'backgroundColor', THEME.green], ['#fxOn', 'borderTopColor', THEME.green2],
  ['#fxItem', 'flexGrow', '1'], ['#fxItem', 'minWidth', '140px'], ['#fxItem', 'paddingTop', '14px'],
  ['#fxItem', 'backgroundColor', THEME.card], ['#fxItem', 'borderTopLeftRadius', '10px'],
  ['.sched-row', 'flexWrap', 'wrap'], ['.sched-row', 'columnGap', '12px'],
  ['#fxItem label', 'display', 'block'], ['#fxItem label', 'fontSize', '11px'], ['#fxItem label', 'fontWeight', '500'],
  ['#fxItem label', 'color', THEME.text3], ['#fxItem label', 'marginBottom', '4px'],
  ['#fxTime', 'backgroundColor', THEME.bg], ['#fxTime', 'borderTopColor', THEME.border], ['#fxTime', 'borderTopLeftRadius', '6px'],
  ['#fxTime', 'color', THEME.text], ['#fxTime', 'fontSize', '13px'], ['#fxTime', 'fontFamily', FONT], ['#fxTime', 'paddingLeft', '10px'],
  ['#fxSelect', 'backgroundColor', THEME.bg],
  ['#toast', 'position', 'fixed'], ['#toast', 'top', '20px'], ['#toast', 'left', '50%'], ['#toast', 'zIndex', '200'],
  ['#toast', 'pointerEvents', 'none'], ['#toast', 'paddingLeft', '24px'], ['#toast', 'paddingTop', '12px'],
  ['#toast', 'borderTopLeftRadius', '10px'], ['#toast', 'fontSize', '13px'], ['#toast', 'fontWeight', '500'],
  // classes of the pages
  ['#fxBadgeN', 'display', 'inline-block'], ['#fxBadgeN', 'borderTopLeftRadius', '20px'], ['#fxBadgeN', 'fontSize', '11px'],
  ['#fxBadgeN', 'backgroundColor', '#10B98120'], ['#fxBadgeN', 'color', THEME.green],
  ['#fxBadgeW', 'backgroundColor', '#F59E0B20'], ['#fxBadgeW', 'color', THEME.orange],
  ['#fxLow', 'backgroundColor', '#10B98110'], ['#fxLow', 'borderTopColor', '#10B98130'],
  ['#fxMedium', 'backgroundColor', '#F59E0B10'], ['#fxMedium', 'borderTopColor', '#F59E0B30'],
  ['#fxHigh', 'backgroundColor', '#EF444410'], ['#fxHigh', 'borderTopColor', '#EF444430'], ['#fxHigh', 'textAlign', 'center'],
  ['#fxKb', 'display', 'none'], ['#fxKb', 'position', 'fixed'], ['#fxKb', 'zIndex', '100'], ['#fxKb', 'overflowY', 'auto'],
  ['#fxKb', 'backgroundColor', 'rgba(0, 0, 0, 0.8)'],
  ['#fxUser', 'alignSelf', 'flex-end'], ['#fxUser', 'backgroundColor', THEME.green], ['#fxUser', 'borderBottomRightRadius', '4px'],
  ['#fxAi', 'alignSelf', 'flex-start'], ['#fxAi', 'backgroundColor', THEME.card], ['#fxAi', 'borderBottomLeftRadius', '4px'],
  ['#fxSos', 'animationDuration', '0.5s'], ['#fxSos', 'animationIterationCount', 'infinite'], ['#fxSos', 'borderTopColor', THEME.red],
];

const PSEUDO_RULES = [
  ['#fxOff', '::after', 'position', 'absolute'], ['#fxOff', '::after', 'width', '18px'], ['#fxOff', '::after', 'height', '18px'],
  ['#fxOff', '::after', 'top', '2px'], ['#fxOff', '::after', 'left', '2px'], ['#fxOff', '::after', 'backgroundColor', '#FFFFFF'],
  ['#fxOff', '::after', 'borderTopLeftRadius', '50%'],
  ['#fxOn', '::after', 'left', '22px'], ['#fxOn', '::after', 'top', '2px'],
];

test('style rules of the frame, the shared components and the pages', async (t) => {
  const { page } = await openApp(t);
  await page.evaluate((html) => document.body.insertAdjacentHTML('beforeend', html), FIXTURE);
  for (const [selector, prop, expected] of STYLE_RULES) {
    await t.test(`${selector} ${prop}`, async () => {
      const got = (await computed(page, selector, [prop]))[prop];
      assert.ok(sameValue(got, expected), `${selector} ${prop}: got ${got}, expected ${JSON.stringify(expected)}`);
    });
  }
  for (const [selector, pseudo, prop, expected] of PSEUDO_RULES) {
    await t.test(`${selector}${pseudo} ${prop}`, async () => {
      const got = (await computed(page, selector, [prop], pseudo))[prop];
      assert.ok(sameValue(got, expected), `${selector}${pseudo} ${prop}: got ${got}, expected ${JSON.stringify(expected)}`);
    });
  }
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
  const sidebarBox = await page.locator('.sidebar').boundingBox();
  await page.mouse.move(sidebarBox.x + 20, sidebarBox.y + sidebarBox.height - 20);
  await page.mouse.wheel(0, 400);
  await page.keyboard.press('End');
  await new Promise((resolve) => setTimeout(resolve, 200));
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
