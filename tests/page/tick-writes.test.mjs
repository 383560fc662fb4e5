// The once-a-second updates write only what changed: the clock's text when its minute turns, the
// vital signs' texts through their own text nodes when they differ, the badge never while it reads
// the same, the canvas's drawing state only with a new bitmap; and off the dashboard nothing asks
// the layout, while the trace is back as soon as the dashboard is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, until, T0 } from './harness.mjs';

// Records every change of the named elements' subtrees and attributes, and their text nodes now.
function watch(page, ids) {
  return page.evaluate((list) => {
    window.__changes = [];
    window.__nodes = {};
    for (const id of list) {
      const el = document.getElementById(id);
      window.__nodes[id] = el.firstChild;
      new MutationObserver((records) => {
        for (const r of records) window.__changes.push([id, r.type, r.attributeName || '', r.type === 'characterData' ? r.target.data : '']);
      }).observe(el, { subtree: true, childList: true, characterData: true, attributes: true });
    }
  }, ids);
}

// Mutation records are delivered in a microtask; an evaluate after the clock has run sees them.
const changes = (page) => page.evaluate(() => window.__changes);
const sameNodes = (page) => page.evaluate(() => Object.entries(window.__nodes).every(([id, node]) => document.getElementById(id).firstChild === node && node.nodeType === Node.TEXT_NODE));

test('the clock\'s text changes once a minute, in its one text node, as HH:MM', async (t) => {
  // 09:05:00.000 at start-up: the minute turns 60 s later
  const { page } = await openApp(t, { time: T0 });
  await watch(page, ['clock']);
  await page.clock.runFor(59_000);
  assert.deepEqual(await changes(page), [], 'no write within the minute');
  await page.clock.runFor(1000);
  assert.deepEqual(await changes(page), [['clock', 'characterData', '', '09:06']]);
  await page.clock.runFor(60_000);
  assert.deepEqual((await changes(page)).map((c) => c[3]), ['09:06', '09:07']);
  assert.ok(await sameNodes(page));
});

test('the vital signs change only the texts that differ, each in its own text node; an unchanged badge is not touched', async (t) => {
  // Random numbers cycled so that SpO2 and HRV alternate between two values and stay on one
  // for a while: noise r, SpO2 r', HRV r''.
  const { page, errors } = await openApp(t, { random: [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 0] });
  await page.clock.runFor(1000);  // start from a settled sample
  const read = () => page.evaluate(() => ['liveHR', 'dashSpO2', 'dashHRV'].map((id) => document.getElementById(id).textContent));
  await watch(page, ['liveHR', 'dashHR', 'dashSpO2', 'dashHRV', 'hrBadge']);
  const seen = [await read()];
  for (let i = 0; i < 9; i++) {
    await page.clock.runFor(1000);
    seen.push(await read());
  }
  const recorded = await changes(page);
  assert.ok(recorded.every(([, type]) => type === 'characterData'), JSON.stringify(recorded));
  // one record for each text that differs from the one before it, in the order they are written
  const expected = [];
  for (let i = 1; i < seen.length; i++) {
    const [[hr, spo2, hrv], [hr0, spo20, hrv0]] = [seen[i], seen[i - 1]];
    if (hr !== hr0) expected.push(['liveHR', hr], ['dashHR', hr]);
    if (spo2 !== spo20) expected.push(['dashSpO2', spo2]);
    if (hrv !== hrv0) expected.push(['dashHRV', hrv]);
  }
  assert.ok(seen.some((v, i) => i > 0 && v[1] !== seen[i - 1][1]) && seen.some((v, i) => i > 0 && v[1] === seen[i - 1][1]),
    `SpO2 both changes and repeats: ${seen.map((v) => v[1])}`);
  assert.deepEqual(recorded.map(([id, , , data]) => [id, data]), expected);
  assert.equal(recorded.filter(([id]) => id === 'hrBadge').length, 0);
  assert.ok(await sameNodes(page));
  assert.deepEqual(errors, []);
});

// Counts every read of a layout figure and every write of the trace's drawing state, and every
// stroke, from now on.
function spy(page) {
  return page.evaluate(() => {
    window.__layoutReads = [];
    window.__styleWrites = [];
    window.__strokes = 0;
    const watchReads = (proto, names) => {
      for (const name of names) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (d.get) Object.defineProperty(proto, name, { ...d, get() { window.__layoutReads.push(name); return d.get.call(this); } });
        else proto[name] = function (...args) { window.__layoutReads.push(name); return d.value.apply(this, args); };
      }
    };
    watchReads(HTMLElement.prototype, ['offsetWidth', 'offsetHeight', 'offsetLeft', 'offsetTop']);
    watchReads(Element.prototype, ['clientWidth', 'clientHeight', 'getBoundingClientRect', 'getClientRects']);
    const computed = window.getComputedStyle;
    window.getComputedStyle = function (...args) { window.__layoutReads.push('getComputedStyle'); return computed.apply(this, args); };
    const proto = CanvasRenderingContext2D.prototype;
    for (const name of ['strokeStyle', 'lineWidth', 'shadowColor', 'shadowBlur', 'shadowOffsetX', 'shadowOffsetY']) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      Object.defineProperty(proto, name, { ...d, set(v) { window.__styleWrites.push(name); d.set.call(this, v); } });
    }
    const stroke = proto.stroke;
    proto.stroke = function (...args) { window.__strokes += 1; return stroke.apply(this, args); };
  });
}
const spied = (page) => page.evaluate(() => ({ reads: window.__layoutReads, styleWrites: window.__styleWrites, strokes: window.__strokes }));

test('on the dashboard the ticks set the trace\'s drawing state only with a new bitmap', async (t) => {
  const { page, errors } = await openApp(t, { random: 0.5 });
  await spy(page);
  await page.clock.runFor(3000);
  assert.deepEqual(await spied(page), { reads: [], styleWrites: [], strokes: 3 });
  // a new size makes a new bitmap, which needs its state once
  await page.setViewportSize({ width: 1000, height: 720 });
  await until(page, () => hrCanvas.width === hrCanvas.clientWidth);
  await page.evaluate(() => { window.__styleWrites = []; });
  await page.clock.runFor(2000);
  assert.deepEqual((await spied(page)).styleWrites, []);
  const state = await page.evaluate(() => {
    const c = hrCanvas.getContext('2d');
    return [c.strokeStyle, c.lineWidth, c.shadowColor, c.shadowBlur, c.shadowOffsetX, c.shadowOffsetY];
  });
  assert.deepEqual(state, ['#10b981', 2, '#10b981', 8, 0, 0]);
  assert.deepEqual(errors, []);
});

test('off the dashboard the ticks ask no layout and draw nothing; the trace is back when the dashboard is, before the next tick', async (t) => {
  const { page, errors } = await openApp(t, { random: 0.5 });
  for (const other of ['sos', 'reminders', 'knowledge', 'chat']) {
    // The page's own resize observer reads the canvas's box once it is hidden; an observer made
    // after it is told in the same delivery, so once ours has seen the hidden box, so has the page's.
    await page.evaluate(() => {
      window.__hiddenSeen = false;
      const seen = new ResizeObserver(([entry]) => {
        if (entry.contentRect.width === 0) { window.__hiddenSeen = true; seen.disconnect(); }
      });
      seen.observe(document.getElementById('hrCanvas'));
    });
    await page.click(`.nav-item[data-page="${other}"]`);
    await until(page, () => window.__hiddenSeen);
    await spy(page);
    await page.clock.runFor(3000);
    const off = await spied(page);
    assert.deepEqual(off, { reads: [], styleWrites: [], strokes: 0 }, other);

    const idx = await page.evaluate(() => hrIdx);
    await page.click('.nav-item[data-page="dashboard"]');
    // the clock stays where it is: no tick can draw this
    await until(page, () => window.__strokes >= 1);
    const back = await page.evaluate(() => {
      const ctx = hrCanvas.getContext('2d');
      // the newest sample's point, at 59/60 of the width
      const x = Math.round((59 / 60) * hrCanvas.clientWidth * devicePixelRatio);
      const v = hrData[(hrIdx + 59) % 60];
      const y = Math.round((120 - ((v - 40) / 80) * 120) * devicePixelRatio);
      return { idx: hrIdx, size: [hrCanvas.width, hrCanvas.clientWidth], alpha: Math.max(...ctx.getImageData(x - 1, y - 2, 1, 5).data.filter((_, i) => i % 4 === 3)) };
    });
    assert.equal(back.idx, idx, 'no tick ran');
    assert.ok(back.size[0] > 0 && back.size[0] === back.size[1], `bitmap ${back.size}`);
    assert.ok(back.alpha > 220, `the newest sample is drawn: alpha ${back.alpha}`);
  }
  assert.deepEqual(errors, []);
});
