// The page's markup builder in every place a value may go (element content and the quoted values
// of plain-text attributes) and in every place it may not (event handlers, styles, addresses, tags,
// unquoted values, comments, script and style elements). Hostile values arrive intact as data and
// never run; a value where it may not go is refused with a TypeError before anything is built.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inPage } from './raw-strings.mjs';
import { sharedApp } from './session.mjs';

const app = sharedApp({ random: 0.5 });

// Each would run `window.__ran` if it could leave its place: out of the attribute through a quote
// or an entity the browser decodes, out of the element, or into a script.
const HOSTILE = [
  "x');window.__ran=1;('",
  'x");window.__ran=1;("',
  "x&#39;);window.__ran=1;(&#39;",
  'x&quot;);window.__ran=1;(&quot;',
  "\\');window.__ran=1;//",
  '`${window.__ran=1}`',
  '"><img src=x onerror="window.__ran=1">',
  "'><img src=x onerror='window.__ran=1'>",
  'x"/onmouseover="window.__ran=1',
  '</script><script>window.__ran=1</script>',
  '</button><button onclick="window.__ran=1">',
  '<!--',
  'a\u2028window.__ran=1;\u2029',
  '\u001f\u007f\ufeff',
  '😀 &amp; 中文 — ½',
  '',
];

// Builds with markup`…` in a scratch element, clicks what it built (its handler reads the record
// through a data- attribute, as the page's own handlers do), and reports what arrived.
function buildAndRead(page, values) {
  return inPage(page, (list) => {
    const scratch = document.createElement('div');
    document.body.append(scratch);
    const results = list.map((v) => {
      window.__ran = 0;
      window.__got = [];
      setMarkup(scratch, markup`<div id="t" title="${v}" data-single='${v}'>${v}</div><button id="h" data-v="${v}" aria-label="${v}" onclick="window.__got.push(this.dataset.v)"></button>`);
      document.getElementById('h').click();
      const div = document.getElementById('t');
      return {
        text: div.textContent,
        children: scratch.querySelectorAll('*').length,
        title: div.getAttribute('title'),
        single: div.getAttribute('data-single'),
        label: document.getElementById('h').getAttribute('aria-label'),
        attributes: [div.attributes.length, document.getElementById('h').attributes.length],
        got: window.__got,
        ran: window.__ran,
      };
    });
    scratch.remove();
    return results;
  }, values);
}

test('a hostile text reaches element content, plain-text attributes and, through data-, a handler as exactly that text, and runs nothing', async () => {
  const { page, errors } = await app.fresh();
  const results = await buildAndRead(page, HOSTILE);
  HOSTILE.forEach((v, i) => {
    assert.deepEqual(results[i], {
      text: v, children: 2, title: v, single: v, label: v, attributes: [3, 4], got: [v], ran: 0,
    }, JSON.stringify(v));
  });
  assert.deepEqual(errors, []);
});

// Where no value may go: each is refused before anything is built, whatever the value. Each
// builder's source runs in the page.
const REFUSED = [
  ['a plain number in a handler', () => markup`<div onclick="f(${1})"></div>`],
  ['a handler value inside a single-quoted script string', () => markup`<div onclick="f('${'x'}')"></div>`],
  ['a handler value inside a string quoted by a reference', () => markup`<div onclick="f(&quot;${'x'}&quot;)"></div>`],
  // Quotes of both kinds before the value: counted together they were even, yet the value stood
  // inside the single-quoted string.
  ['a handler value after mixed quotes', () => markup`<b onclick="toast('已保存 &quot;${'x'}&quot;')"></b>`],
  ['a handler value in single quotes', () => markup`<div onmouseover='${'x'}'></div>`],
  ['a handler value in an upper-case handler name', () => markup`<div ONCLICK="${'x'}"></div>`],
  ['a plain colour in a style', () => markup`<div style="color:${'red'}"></div>`],
  ['a number in a style', () => markup`<div style="width:${29}%"></div>`],
  ['a style value that leaves the attribute', () => markup`<div style="color:${'"><img src=x onerror="window.__ran=1">'}"></div>`],
  ['built markup in an attribute', () => markup`<div title="${markup`<b>x</b>`}"></div>`],
  ['a list in an attribute', () => markup`<div title="${['a', 'b']}"></div>`],
  ['a value as a tag name', () => markup`<${'img'} src=x onerror="window.__ran=1">`],
  ['a value as a closing tag name', () => markup`</${'div'}>`],
  ['a value as an attribute name', () => markup`<div ${'onclick'}="window.__ran=1"></div>`],
  ['a value in an unquoted attribute', () => markup`<div title=${'x'}></div>`],
  ['a value in a link address', () => markup`<a href="${'javascript:window.__ran=1'}">x</a>`],
  ['a value in a source address', () => markup`<img src="${'x'}">`],
  ['a value in an animation\'s values', () => markup`<svg><animate attributeName="href" values="${'javascript:window.__ran=1'}"/></svg>`],
  ['a value in a meta element\'s content', () => markup`<meta http-equiv="refresh" content="${'0;url=javascript:window.__ran=1'}">`],
  ['a value after an attribute value holding ">"', () => markup`<div title="a>b" onclick="${'x'}"></div>`],
  ['a value in a markup comment', () => markup`<!-- ${'x'} -->`],
  ['a value in a script element', () => markup`<script>${'x'}</script>`],
  ['a value in a style element', () => markup`<style>${'x'}</style>`],
  ['a value in a textarea', () => markup`<textarea>${'x'}</textarea>`],
  ['a value in a title', () => markup`<svg><title>${'x'}</title></svg>`],
];

test('values are refused where they could leave their place or become code', async () => {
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

test('the page\'s handlers and styles are fixed text: no built element carries a value in a handler or a style', async () => {
  const { page, errors } = await app.fresh();
  const found = await inPage(page, () => {
    renderReminders();
    renderKnowledge();
    showKBDetail('fast');
    quizStep = 0;
    showQuizQ();
    const handlers = new Set();
    for (const el of document.querySelectorAll('#reminderList *, #kbGrid *, #kbDetailInner *, #quizOpts *')) {
      for (const a of el.attributes) if (/^on/.test(a.name)) handlers.add(a.value);
    }
    return [...handlers].sort();
  });
  assert.deepEqual(found, [
    'activateOnKey(event)', 'answerQuiz(+this.dataset.index)', 'closeKB()',
    'showKBDetail(knowledgeBase[this.dataset.index].id)', 'toggleReminder(reminders[this.dataset.index].id)',
  ]);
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
