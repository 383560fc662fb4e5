// Soak of the application document under the controlled clock: each page in turn is shown for a
// stretch of simulated time while the one-second tick (clock and vital signs) runs and the page's own actions
// (SOS alarms, toasts, rebuilt lists, advisor replies, saves) are repeated. Nothing may accumulate:
// after a forced garbage collection the DOM node count, the event listeners and the pending timers
// are back where they were, and the JS heap stays within a small allowance. The chat is the one
// list that grows, by exactly its bubbles per message sent.
//
// VIMORA_SOAK_HOURS sets the simulated hours per page (default 1, the CI form; 24 for the long run).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from '../page/harness.mjs';

const HOURS = Number(process.env.VIMORA_SOAK_HOURS || 1);
const HOUR = 3_600_000;
// Slices of the soak, each one action round and then the rest of the slice on the clock.
const SLICES = Math.max(4, Math.ceil(HOURS));
const SLICE_MS = Math.round((HOURS * HOUR) / SLICES);
// After a full collection V8's used heap moves by a few hundred bytes between samples; a leak of one
// small object per vital-sign tick would add more than 100 KiB in a simulated hour.
const HEAP_ALLOWANCE = 64 * 1024;
const HEAP_PER_MESSAGE = 2 * 1024;
const WARMUP_ROUNDS = 12;
// In the document: a user bubble and an advisor bubble, each an element with one text node.
const NODES_PER_MESSAGE = 4;
// The one-second tick; every one-shot and the SOS countdown must be gone by a sample.
const STANDING_TIMERS = 1;

// Counts the timers the page holds: a one-shot leaves the set when it fires or is cleared, an
// interval only when it is cleared. Installed after the controlled clock, so it wraps the fake one.
function trackTimers() {
  const active = new Set();
  const { setTimeout: st, setInterval: si, clearTimeout: ct, clearInterval: ci } = window;
  window.setTimeout = function (fn, ms, ...args) {
    const id = st.call(window, (...a) => { active.delete(id); return typeof fn === 'function' ? fn(...a) : undefined; }, ms, ...args);
    active.add(id);
    return id;
  };
  window.setInterval = function (fn, ms, ...args) {
    const id = si.call(window, fn, ms, ...args);
    active.add(id);
    return id;
  };
  window.clearTimeout = function (id) { active.delete(id); return ct.call(window, id); };
  window.clearInterval = function (id) { active.delete(id); return ci.call(window, id); };
  Object.defineProperty(window, '__activeTimers', { get: () => active.size });
}

let app;
let cdp;
let messagesSent = 0;
const figures = [];

before(async () => {
  app = await openApp(null, { random: [0.13, 0.52, 0.87, 0.31, 0.68] });
  await app.context.addInitScript(trackTimers);
  await app.page.reload();
  cdp = await app.context.newCDPSession(app.page);
  await cdp.send('Performance.enable');
});
after(async () => {
  if (app) await app.context.close();
  if (figures.length) {
    console.log(`# soak figures, ${HOURS} simulated hour(s) per page`);
    console.log('# page       | nodes base→max | live nodes base→end | listeners | heap KiB base→max | timers | wall s');
    for (const f of figures) console.log(`# ${f.page.padEnd(10)} | ${f.nodes} | ${f.live} | ${f.listeners} | ${f.heap} | ${f.timers} | ${f.wall}`);
  }
});

async function sample() {
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  const dom = await cdp.send('Memory.getDOMCounters');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const page = await app.page.evaluate(() => {
    let live = 0;
    const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
    while (walker.nextNode()) live += 1;
    return { live, timers: window.__activeTimers, hrIdx, clock: document.getElementById('clock').textContent };
  });
  return {
    nodes: dom.nodes,
    listeners: dom.jsEventListeners,
    heap: metrics.find((m) => m.name === 'JSHeapUsedSize').value,
    ...page,
  };
}

// The engine's count includes nodes that it still holds for a moment after the page has let them
// go (once, on a machine busy with every suite: 2 over the baseline on the SOS page, the document
// itself unchanged); what a leak holds stays held. A count over `limit` is taken again, a little
// later in real time, before it counts.
const RESAMPLES = 5;
async function sampleHolding(limit) {
  let taken = await sample();
  for (let again = 0; again < RESAMPLES && taken.nodes > limit; again += 1) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    taken = await sample();
  }
  return taken;
}

const click = (selector) => app.page.click(selector);
// Text goes in as the field's value with an input event rather than typed keys: the engine keeps
// typed edits in its own undo history, which would count as nodes held here without being the
// page's.
const enter = (selector, text) => app.page.$eval(selector, (field, value) => {
  field.value = value;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}, text);
const run = (ms) => app.page.clock.runFor(ms);

// One round of each page's own activity; every round leaves its page in the state it found it.
const activities = {
  async dashboard(round) {
    await app.page.setViewportSize(round % 2 ? { width: 1000, height: 700 } : { width: 1100, height: 720 });
  },
  async sos(round) {
    await enter('#emergencyContact', `  1380013800${round % 10}  `);
    await click('text=保存联系人');
    await app.page.hover('#sosBtn');
    await app.page.mouse.down();
    await run(1200);
    await app.page.mouse.up(); // released early: no alarm
    await app.page.mouse.down();
    await run(3000); // held: alarm, then the disclaimer two seconds later
    await app.page.mouse.up();
    await run(2100);
    assert.equal(await app.page.textContent('#toast'), '⚠️ 这是模拟演示，非真实求救');
  },
  async reminders(round) {
    const toggle = `#reminderList .reminder-item:nth-child(${(round % 5) + 1}) .toggle`;
    await click(toggle);
    await click(toggle);
    await click('.nav-item[data-page="reminders"]');
    await enter('#remindInterval', String(15 + (round % 100)));
    await click('text=保存提醒设置');
  },
  async quiz(round) {
    for (let q = 0; q < 8; q += 1) await click(`#quizOpts .quiz-opt:nth-child(${((round + q) % 3) + 1})`);
    assert.ok(await app.page.isVisible('#quizResult'));
    await click('#quizRetry');
  },
  async knowledge() {
    for (let i = 1; i <= 6; i += 1) {
      await click(`#kbGrid .kb-card:nth-child(${i})`);
      // Odd guides close by their button, even ones by a click on the dimmed backdrop.
      if (i % 2) await click('.kb-close');
      else await app.page.mouse.click(5, 5);
      assert.equal(await app.page.isVisible('#kbDetail'), false);
    }
    await click('.nav-item[data-page="knowledge"]');
  },
  async chat(round) {
    const questions = ['心率多少算正常', '如何预防猝死', '血压高吃什么', '我失眠了', 'hello there'];
    await enter('#chatInput', questions[round % questions.length]);
    await app.page.press('#chatInput', 'Enter');
    messagesSent += 1;
    await run(2000);
    assert.equal(await app.page.locator('#chatMsgs .typing').count(), 0);
  },
  async schedule(round) {
    await app.page.selectOption('#schMode', ['normal', 'overtime', 'weekend'][round % 3]);
    await click('text=💾 保存作息');
  },
};

const chatNodes = () => app.page.locator('#chatMsgs .chat-msg').count();

for (const [pageId, act] of Object.entries(activities)) {
  test(`${pageId}: ${HOURS} simulated hour(s) with every timer running leave nothing behind`, async () => {
    const wallStart = Date.now();
    await click(`.nav-item[data-page="${pageId}"]`);
    // Warm-up: the first few dozen rounds of an activity still grow the heap (compiled code and
    // type feedback of the engine, measured at ~2 KiB a round) before it levels off for good.
    for (let round = 0; round < WARMUP_ROUNDS; round += 1) {
      await act(round);
      await run(60_000);
    }
    await sample(); // the first run of the sampler compiles and caches what it uses
    const base = await sample();
    const messagesAtBase = messagesSent;
    let end = base;
    let maxNodes = base.nodes;
    let maxHeap = base.heap;
    for (let slice = 0; slice < SLICES; slice += 1) {
      const before = await app.page.evaluate(() => Date.now());
      await act(WARMUP_ROUNDS + slice);
      const spent = (await app.page.evaluate(() => Date.now())) - before;
      await run(Math.max(0, SLICE_MS - spent));
      end = await sampleHolding(base.nodes + (messagesSent - messagesAtBase) * NODES_PER_MESSAGE);
      if (process.env.VIMORA_SOAK_TRACE) console.log(`# ${pageId} slice ${slice + 1}: ${JSON.stringify(end)}`);
      maxNodes = Math.max(maxNodes, end.nodes);
      maxHeap = Math.max(maxHeap, end.heap);

      const grown = messagesSent - messagesAtBase;
      const where = `${pageId}, slice ${slice + 1}/${SLICES}`;
      assert.equal(end.live, base.live + grown * NODES_PER_MESSAGE, `${where}: nodes in the document`);
      assert.ok(end.nodes <= base.nodes + grown * NODES_PER_MESSAGE, `${where}: ${end.nodes} nodes held against ${base.nodes} at the start`);
      assert.ok(end.listeners <= base.listeners, `${where}: ${end.listeners} listeners against ${base.listeners}`);
      assert.equal(end.timers, STANDING_TIMERS, `${where}: pending timers`);
      assert.ok(end.heap <= base.heap + HEAP_ALLOWANCE + grown * HEAP_PER_MESSAGE,
        `${where}: JS heap ${end.heap} bytes against ${base.heap} at the start`);
    }
    // The timers really ran: one vital-sign sample per simulated second, and the clock kept time.
    const seconds = (SLICES * SLICE_MS) / 1000;
    assert.ok(Math.abs(end.hrIdx - base.hrIdx - seconds) <= SLICES + 1, `vital-sign samples: ${end.hrIdx - base.hrIdx} in ${seconds} s`);
    assert.equal(end.clock, await app.page.evaluate(() => {
      const d = new Date();
      return String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
    }));
    if (pageId === 'chat') assert.equal(await chatNodes(), 1 + 2 * messagesSent);
    assert.deepEqual(app.errors.map(String), []);

    figures.push({
      page: pageId,
      nodes: `${base.nodes}→${maxNodes}`,
      live: `${base.live}→${end.live}`,
      listeners: `${base.listeners}→${end.listeners}`,
      heap: `${(base.heap / 1024).toFixed(1)}→${(maxHeap / 1024).toFixed(1)}`,
      timers: end.timers,
      wall: ((Date.now() - wallStart) / 1000).toFixed(1),
    });
  });
}
