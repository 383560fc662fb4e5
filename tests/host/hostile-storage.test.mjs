// Hostile and damaged values in page storage, restored by the page's start-up in the real engine.
// Each row writes all seven keys, then the document starts again (a reload, which reruns the whole
// start-up sequence; one row also across a restart of the host) and must show every text
// literally, run no script and create no element from it, and treat damaged values as the page's
// storage rules say: empty counts as absent, a schedule that is no JSON or null changes nothing,
// one that is valid JSON but no object reads as "not set".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedSession, waitFor } from './lib/harness.mjs';
import { DAMAGED_SCHEDULES } from '../shared/app-facts.mjs';

const MARK = 'top.__ran=(top.__ran||0)+1';
const hostile = [
  { name: 'script element', text: `<script>${MARK}</script>` },
  { name: 'event attributes', text: `<img src=x onerror="${MARK}"><svg onload="${MARK}"></svg>` },
  { name: 'entities', text: '&amp; &lt;b&gt;bold&lt;/b&gt; &#60;i&#62; &quot;' },
  { name: 'quotes', text: `"double" 'single' \`back\` ${'${'}x} '); ${MARK}; ('` },
  { name: 'white space', text: '\u3000 \t\u00a0全角\u3000空格\u2003 \u200b' },
  { name: 'direction marks', text: '\u202eRTL override\u202c \u200fmark\u200e abc' },
  { name: '10,000 characters', text: `${'长'.repeat(4998)}<b>${'x'.repeat(4993)}</b>` },
  { name: 'lone surrogates', text: 'a\ud800b\udc00c' },
];

const shared = sharedSession();

async function writeAndRestart(values, { restartHost = false } = {}) {
  // Sent and returned as JSON text, whose escapes carry lone surrogates that the driver's UTF-8
  // transport would otherwise replace.
  await shared.session.execute((json) => {
    for (const [k, v] of Object.entries(JSON.parse(json))) localStorage.setItem(k, v);
  }, JSON.stringify(values));
  // The mark goes with the document being replaced, so only the reloaded one can answer.
  await shared.session.execute(() => { window.__fresh = false; location.reload(); });
  await waitFor(async () => {
    try { return await shared.session.execute(() => document.readyState === 'complete' && window.__fresh === undefined); } catch { return false; }
  }, { timeout: 10000, what: 'the reloaded document' });
  if (restartHost) {
    // Through the on-disk store too, once a reloaded document has read the values back: what a
    // close in the same instant as the writes keeps is the durability tests' question, not this.
    assert.deepEqual(await shared.session.closeFromPage(), { code: 0 });
    shared.session = await shared.session.restart();
  }
  await shared.session.execute(() => { window.__fresh = false; });
  await imagesAnswered();
}

// An image asked for now: the host answers the requests of its own scheme one by one as they come,
// so once this one has its answer, so has any image an element made from a value asked for before,
// and its error handler has run.
function imagesAnswered() {
  return shared.session.executeAsync(() => new Promise((resolve) => {
    const fence = new Image();
    fence.onload = fence.onerror = () => resolve();
    fence.src = 'vimora://app/image-fence';
  }));
}

async function read() {
  return JSON.parse(await shared.session.execute(() => {
    const text = (id) => document.getElementById(id).textContent;
    const value = (id) => document.getElementById(id).value;
    return JSON.stringify({
      ran: window.__ran ?? 0,
      made: document.querySelectorAll('img, svg, iframe, object, embed, b, i').length,
      scripts: document.scripts.length,
      contact: text('savedContact'),
      contactElements: document.getElementById('savedContact').childElementCount,
      reminders: ['remindInterval', 'dndStart', 'dndEnd'].map(value),
      risk: text('riskSummary'),
      riskElements: document.getElementById('riskSummary').childElementCount,
      schedule: ['schWorkStart', 'schWorkEnd', 'schSleep', 'schWake', 'schMode'].map(value),
      summary: text('scheduleStatus'),
      summaryStrong: [...document.querySelectorAll('#scheduleStatus strong')].map((e) => e.textContent),
      stored: Object.fromEntries(['emergencyContact', 'riskLevel', 'riskScore', 'schedule']
        .map((k) => [k, localStorage.getItem(k)])),
    });
  }));
}

const scheduleOf = (t) => JSON.stringify({ workStart: t, workEnd: t, sleep: t, wake: t, mode: t });
const DEFAULT_SCHEDULE = ['09:00', '18:00', '23:00', '07:00', 'normal'];

for (const [i, { name, text }] of hostile.entries()) {
  const score = hostile[(i + 1) % hostile.length].text;
  test(`${name}: restored literally in every key, nothing runs`, async () => {
    // The last row goes through a restart of the host and its on-disk store, the others reload.
    await writeAndRestart({
      emergencyContact: text, remindInterval: text, dndStart: text, dndEnd: text,
      riskLevel: text, riskScore: score, schedule: scheduleOf(text),
    }, { restartHost: i === hostile.length - 1 });
    const shown = await read();
    assert.deepEqual(shown.stored, { emergencyContact: text, riskLevel: text, riskScore: score, schedule: scheduleOf(text) });
    assert.equal(shown.ran, 0, 'no script ran');
    assert.equal(shown.made, 0, 'no element was made from the text');
    assert.equal(shown.scripts, 1);
    assert.equal(shown.contact, `✅ ${text}`);
    assert.equal(shown.contactElements, 0);
    // Neither a number nor a time: the fields' own rules leave them empty.
    assert.deepEqual(shown.reminders, ['', '', '']);
    assert.equal(shown.risk, `${text} · 得分 ${score}/24`);
    assert.equal(shown.riskElements, 0);
    // Times that are no times leave the fields empty; a mode the list lacks keeps the current one.
    assert.deepEqual(shown.schedule, ['', '', '', '', 'normal']);
    assert.deepEqual(shown.summaryStrong, [text, text, text, text]);
    assert.ok(shown.summary.endsWith(`📊 当前模式: ${text}`), 'mode line');
  });
}

// Every other key empty (absent) beside it, and a risk score without its level.
for (const { name, value: schedule, summary } of DAMAGED_SCHEDULES) {
  test(`a schedule of ${name}, every other value empty: defaults, no message`, async () => {
    await writeAndRestart({
      emergencyContact: '', remindInterval: '', dndStart: '', dndEnd: '', riskLevel: '', riskScore: '7', schedule,
    });
    const shown = await read();
    assert.equal(shown.contact, '');
    assert.deepEqual(shown.reminders, ['45', '22:00', '08:00']);
    assert.equal(shown.risk, '尚未评估，立即测试');
    assert.equal(shown.riskElements, 1, 'the link is still there');
    assert.deepEqual(shown.schedule, DEFAULT_SCHEDULE);
    assert.equal(shown.summary, summary);
    assert.equal(await shared.session.execute(() => document.getElementById('toast').style.display), 'none');
  });
}
