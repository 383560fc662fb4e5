// The page's markup builder in every place its values go: element content, quoted attributes,
// event-handler attributes and style attributes. Hostile values arrive intact as data and never
// run; a value where no safe form exists is refused with a TypeError before anything is built.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inPage } from './raw-strings.mjs';
import { sharedApp } from './session.mjs';

const app = sharedApp({ random: 0.5 });

// Each would run `window.__ran` if it could leave its place: out of a script string, out of the
// attribute through a quote or an entity the browser decodes before the handler runs, out of the
// element, or across a line break a script literal cannot hold.
const HOSTILE = [
  "x');window.__ran=1;('",
  'x");window.__ran=1;("',
  "x&#39;);window.__ran=1;(&#39;",
  'x&quot;);window.__ran=1;(&quot;',
  "x&apos;);window.__ran=1;//",
  "\\');window.__ran=1;//",
  '`${window.__ran=1}`',
  '"><img src=x onerror="window.__ran=1">',
  "'><img src=x onerror='window.__ran=1'>",
  'x"/onmouseover="window.__ran=1',
  '</script><script>window.__ran=1</script>',
  '</button><button onclick="window.__ran=1">',
  '<!--',
  '\n);window.__ran=1;(\n',
  'a\u2028window.__ran=1;\u2029',
  '\u001f\u007f\ufeff',
  '😀 &amp; 中文 — ½',
  '',
];
const LITERALS = [0, 7, -1, 3.25, true, false, null];

// Builds with markup`…` in a scratch element, clicks what it built, and reports what arrived.
function buildAndRead(page, values) {
  return inPage(page, (list) => {
    const scratch = document.createElement('div');
    document.body.append(scratch);
    const results = list.map((v) => {
      window.__ran = 0;
      window.__got = [];
      setMarkup(scratch, markup`<div id="t" title="${v}" data-single='${v}'>${v}</div><button id="h" onclick="window.__got.push(${v}, [${v}])"></button>`);
      document.getElementById('h').click();
      const div = document.getElementById('t');
      return {
        text: div.textContent,
        children: scratch.querySelectorAll('*').length,
        title: div.getAttribute('title'),
        single: div.getAttribute('data-single'),
        attributes: [div.attributes.length, document.getElementById('h').attributes.length],
        got: window.__got,
        ran: window.__ran,
      };
    });
    scratch.remove();
    return results;
  }, values);
}

test('a hostile text reaches element content, quoted attributes and a handler as exactly that text, and runs nothing', async () => {
  const { page, errors } = await app.fresh();
  const results = await buildAndRead(page, HOSTILE);
  HOSTILE.forEach((v, i) => {
    assert.deepEqual(results[i], {
      text: v, children: 2, title: v, single: v, attributes: [3, 2], got: [v, [v]], ran: 0,
    }, JSON.stringify(v));
  });
  assert.deepEqual(errors, []);
});

test('numbers, truth values and null reach a handler as themselves', async () => {
  const { page, errors } = await app.fresh();
  const results = await buildAndRead(page, LITERALS);
  LITERALS.forEach((v, i) => assert.deepEqual(results[i].got, [v, [v]], String(v)));
  assert.deepEqual(errors, []);
});

// Style values: the plain ones the page writes, and what they compute to.
const STYLE_VALUES = [
  [29, 'opacity:${}%', 'opacity', '0.29'],
  [0.5, 'opacity:${}', 'opacity', '0.5'],
  ['var(--green)', 'color:${}', 'color', 'rgb(16, 185, 129)'],
  ['#F59E0B', 'color:${}', 'color', 'rgb(245, 158, 11)'],
  ['#EF444430', 'background-color:${}', 'backgroundColor', 'rgba(239, 68, 68, 0.19)'],
  ['red', 'color:${}', 'color', 'rgb(255, 0, 0)'],
  ['12px', 'font-size:${}', 'fontSize', '12px'],
  ['-2.5px', 'margin-top:${}', 'marginTop', '-2.5px'],
];

test('plain style values go into a style attribute and take effect', async () => {
  const { page, errors } = await app.fresh();
  for (const [value, declaration, property, expected] of STYLE_VALUES) {
    const got = await inPage(page, (v, decl, prop) => {
      const scratch = document.createElement('div');
      document.body.append(scratch);
      const [before, after] = decl.split('${}');
      // the declaration is the test's own, as a page's template literal would be
      setMarkup(scratch, markup([`<div style="${before}`, `${after}"></div>`], v));
      const el = scratch.firstElementChild;
      const result = [getComputedStyle(el)[prop], el.attributes.length];
      scratch.remove();
      return result;
    }, value, declaration, property);
    assert.deepEqual(got, [expected, 1], `${declaration} with ${value}`);
  }
  assert.deepEqual(errors, []);
});

// Where no value is safe, or the value is not safe there: each is refused before anything is built.
// Each builder's source runs in the page.
const REFUSED = [
  ['a style value that adds a declaration', () => markup`<div style="color:${'red;background:url(x)'}"></div>`],
  ['a style value that leaves the attribute', () => markup`<div style="color:${'"><img src=x onerror="window.__ran=1">'}"></div>`],
  ['a style value with a function', () => markup`<div style="color:${'expression(window.__ran=1)'}"></div>`],
  ['a style value with an address', () => markup`<div style="background:${'url(javascript:window.__ran=1)'}"></div>`],
  ['a style value that closes a block', () => markup`<div style="color:${'}*{color:red'}"></div>`],
  ['a style value that is not a finite number', () => markup`<div style="width:${Infinity}%"></div>`],
  ['a style value that is an object', () => markup`<div style="color:${{ toString: () => 'red' }}"></div>`],
  ['a handler value inside a single-quoted script string', () => markup`<div onclick="f('${'x'}')"></div>`],
  ['a handler value inside a double-quoted script string', () => markup`<div onclick="f(&quot;${'x'}&quot;)"></div>`],
  ['a handler value inside a template string', () => markup`<div onclick="f(\`${'x'}\`)"></div>`],
  ['a handler value inside a string quoted by a numeric reference', () => markup`<div onclick="f(&#x27;${'x'}&#x27;)"></div>`],
  ['a handler value inside a string quoted by a reference without its semicolon', () => markup`<div onclick="f(&quot${'x'}&quot)"></div>`],
  ['a handler value after a script comment', () => markup`<div onclick="f() // ${'x'}"></div>`],
  ['a handler value that is an object', () => markup`<div onclick="f(${{ a: 1 }})"></div>`],
  ['a handler value that is undefined', () => markup`<div onclick="f(${undefined})"></div>`],
  ['built markup in an attribute', () => markup`<div title="${markup`<b>x</b>`}"></div>`],
  ['a list in an attribute', () => markup`<div title="${['a', 'b']}"></div>`],
  ['a value as a tag name', () => markup`<${'img'} src=x onerror="window.__ran=1">`],
  ['a value as an attribute name', () => markup`<div ${'onclick'}="window.__ran=1"></div>`],
  ['a value in an unquoted attribute', () => markup`<div title=${'x'}></div>`],
  ['a value in a link address', () => markup`<a href="${'javascript:window.__ran=1'}">x</a>`],
  ['a value in a source address', () => markup`<img src="${'x'}">`],
  ['a value in a markup comment', () => markup`<!-- ${'x'} -->`],
  ['a value in a script element', () => markup`<script>${'x'}</script>`],
  ['a value in a style element', () => markup`<style>${'x'}</style>`],
];

test('values are refused where they could leave their place', async () => {
  const { page, errors } = await app.fresh();
  const outcomes = await inPage(page, (sources) => {
    const scratch = document.createElement('div');
    document.body.append(scratch);
    window.__ran = 0;
    return sources.map((source) => {
      try {
        setMarkup(scratch, (0, eval)(`(${source})`)());
        return 'built';
      } catch (e) {
        return e.name;
      }
    }).concat([window.__ran, scratch.childNodes.length]);
  }, REFUSED.map(([, build]) => String(build)));
  REFUSED.forEach(([what], i) => assert.equal(outcomes[i], 'TypeError', what));
  assert.deepEqual(outcomes.slice(REFUSED.length), [0, 0], 'nothing ran, nothing was built');
  assert.deepEqual(errors, []);
});

test('the tables\' own records with hostile ids still reach their routines, and nothing runs', async () => {
  const { page, errors } = await app.fresh();
  const hostile = HOSTILE[0];
  const result = await inPage(page, (id) => {
    window.__ran = 0;
    knowledgeBase[0].id = id;
    renderKnowledge();
    document.querySelector('#kbGrid .kb-card').click();
    const opened = [document.getElementById('kbDetail').classList.contains('show'), document.querySelector('#kbDetailInner h2').textContent];
    closeKB();
    reminders[0].id = id;
    renderReminders();
    document.querySelector('#reminderList .toggle').click();
    return { opened, switched: reminders[0].on, ran: window.__ran };
  }, hostile);
  assert.deepEqual(result, { opened: [true, '❤️ 心肺复苏 CPR'], switched: false, ran: 0 });
  assert.deepEqual(errors, []);
});
