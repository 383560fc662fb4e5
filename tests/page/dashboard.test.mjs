// The dashboard: its cards, the simulated vital signs and the heart-rate trace.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, until, computed, sameValue, frameState, T0 } from './harness.mjs';
import { THEME } from '../shared/theme.mjs';

// The simulation's terms other than the base rate, at wall-clock time `ms` with random number r.
function swing(ms, r) {
  const t = ms / 1000;
  return 3 * Math.sin(t / 3.5) + 2 * Math.sin(t / 12) + 3 * (r - 0.5);
}
const heartRate = (ms, base, r) => Math.min(120, Math.max(50, Math.round(base + swing(ms, r))));

/** Runs updateHR once in the page with the given base rate and three random numbers. */
function stepWith(page, { base, randoms, slot }) {
  return page.evaluate(({ base, randoms, slot }) => {
    if (base !== undefined) baseHR = base;
    if (slot !== undefined) hrIdx = slot;
    const original = Math.random;
    let i = 0;
    Math.random = () => randoms[i++];
    try { updateHR(); } finally { Math.random = original; }
    const text = (id) => document.getElementById(id).textContent;
    const badge = document.getElementById('hrBadge');
    return {
      now: Date.now(), randomsUsed: i, hrIdx, data: [...hrData],
      live: text('liveHR'), dash: text('dashHR'), spo2: text('dashSpO2'), hrv: text('dashHRV'),
      badge: badge.textContent, badgeClasses: badge.className,
    };
  }, { base, randoms, slot });
}

test('the four stat cards, the heart-rate panel and the summary cards as the markup leaves them', async (t) => {
  const { page } = await openApp(t, { script: false });
  const dash = await page.evaluate(() => {
    const section = document.getElementById('page-dashboard');
    const [stats, panel, summary] = section.children;
    const liveHR = document.getElementById('liveHR');
    return {
      layout: [stats.className, panel.className, summary.className],
      stats: [...stats.children].map((c) => [c.className, ...[...c.children].map((e) => e.className),
        c.querySelector('.st-icon').textContent, c.querySelector('.st-val').id, c.querySelector('.st-val').textContent, c.querySelector('.st-label').textContent]),
      header: [liveHR.className, liveHR.textContent, liveHR.nextElementSibling?.className, liveHR.nextElementSibling?.textContent,
        document.getElementById('hrBadge').className, document.getElementById('hrBadge').textContent],
      canvas: [document.getElementById('hrCanvas').tagName, document.getElementById('hrCanvas').parentElement === panel],
      summary: [...summary.children].map((c) => [c.className, c.querySelector('.card-header').textContent, c.querySelector('.card-header .chi')?.textContent,
        [...c.children].slice(1).map((e) => e.textContent)]),
      nextReminder: document.getElementById('nextReminder').textContent,
      riskLine: [document.getElementById('riskSummary').textContent, document.querySelector('#riskSummary a')?.getAttribute('href')],
    };
  });
  assert.deepEqual(dash, {
    layout: ['dash-grid', 'hr-panel', 'dash-grid'],
    stats: [
      ['stat-card', 'st-icon', 'st-info', '❤️', 'dashHR', '72', '心率 BPM'],
      ['stat-card', 'st-icon', 'st-info', '💧', 'dashSpO2', '98', '血氧 %'],
      ['stat-card', 'st-icon', 'st-info', '📊', 'dashHRV', '48', 'HRV ms'],
      ['stat-card', 'st-icon', 'st-info', '😴', 'dashSleep', '7.5', '睡眠 小时'],
    ],
    header: ['hr-val', '72', 'hr-unit', ' BPM', 'hr-badge normal', '正常'],
    canvas: ['CANVAS', true],
    summary: [
      ['card', '⏰ 下次提醒', '⏰', ['14:30', '久坐提醒 · 还有 28 分钟']],
      ['card', '📋 风险评估', '📋', ['尚未评估，立即测试']],
      ['card', '🏃 今日步数', '🏃', ['4,280', '目标 8,000 · 53%']],
    ],
    nextReminder: '14:30',
    riskLine: ['尚未评估，立即测试', '#'],
  });
});

test('start-up replaces the values of the markup with the first simulated sample', async (t) => {
  const { page } = await openApp(t, { random: [0.9, 0, 0] });
  const shown = await page.evaluate(() => ['liveHR', 'dashHR', 'dashSpO2', 'dashHRV', 'dashSleep'].map((id) => document.getElementById(id).textContent));
  const hr = String(heartRate(T0, 72, 0.9));
  assert.deepEqual(shown, [hr, hr, '96', '42', '7.5']);
});

// SpO2 = round(96 + 3r′) and HRV = round(42 + 15r″), halves taken upward.
const SPO2_HRV = [
  [0, 0, 96, 42],
  [1 / 6, 1 / 30, 97, 43], // exact halves: 96.5 and 42.5
  [0.5, 0.5, 98, 50], // 97.5 and 49.5
  [0.49, 0.43, 97, 48], // 97.47 and 48.45
  [0.8, 0.9, 98, 56], // 98.4 and 55.5
  [0.9999999, 0.9999999, 99, 57],
];
test('SpO2 and HRV are rounded with halves upward', async (t) => {
  const { page } = await openApp(t);
  for (const [r2, r3, spo2, hrv] of SPO2_HRV) {
    await t.test(`random ${r2.toFixed(4)} and ${r3.toFixed(4)} give ${spo2} and ${hrv}`, async () => {
      const s = await stepWith(page, { randoms: [0.5, r2, r3] });
      assert.equal(s.randomsUsed, 3);
      assert.deepEqual([s.spo2, s.hrv], [String(spo2), String(hrv)]);
    });
  }
});

// The rate with the base set so that base + swing comes to `raw`: rounded, held within 50..120, and
// the badge normal from 60 to 100 inclusive.
const RATES = [
  [72, 72, true], [72.49, 72, true], [72.51, 73, true],
  [59, 59, false], [59.5, 60, true], [60, 60, true], [99.7, 100, true], [100, 100, true], [100.5, 101, false], [101, 101, false],
  [49.4, 50, false], [49.6, 50, false], [30, 50, false], [-10, 50, false],
  [120.4, 120, false], [120.6, 120, false], [200, 120, false],
];
test('the heart rate is rounded, held within 50 to 120, and badged normal from 60 to 100', async (t) => {
  const { page } = await openApp(t);
  const r1 = 0.25;
  const now = await page.evaluate(() => Date.now());
  for (const [raw, rate, normal] of RATES) {
    await t.test(`${raw} before rounding shows ${rate}, badge ${normal ? 'normal' : 'warning'}`, async () => {
      // halves are not exact in floating point after the sines, so keep clear of them
      const base = raw - swing(now, r1) + (raw % 1 === 0.5 ? 1e-9 : 0);
      const s = await stepWith(page, { base, slot: 1, randoms: [r1, 0.5, 0.5] });
      assert.equal(s.now, now);
      assert.equal(heartRate(now, base, r1), rate);
      assert.deepEqual([s.live, s.dash], [String(rate), String(rate)]);
      assert.deepEqual([s.badge, s.badgeClasses], normal ? ['正常', 'hr-badge normal'] : ['⚠️ 异常', 'hr-badge warn']);
      assert.equal(s.data[1], rate, 'the sample is written to slot 1');
    });
  }
});

test('the badge\'s classes are replaced as a whole when the rate comes back', async (t) => {
  const { page } = await openApp(t);
  const now = await page.evaluate(() => Date.now());
  const warned = await stepWith(page, { base: 130 - swing(now, 0.5), randoms: [0.5, 0.5, 0.5] });
  assert.equal(warned.badgeClasses, 'hr-badge warn');
  const back = await stepWith(page, { base: 80 - swing(now, 0.5), randoms: [0.5, 0.5, 0.5] });
  assert.deepEqual([back.badge, back.badgeClasses], ['正常', 'hr-badge normal']);
});

test('the rate uses the time with its milliseconds', async (t) => {
  // find a moment where whole seconds would give another rate than the exact time
  let when = T0 + 1;
  while (Math.round(72 + swing(when, 0.5)) === Math.round(72 + swing(Math.floor(when / 1000) * 1000, 0.5))
    || Math.abs((72 + swing(when, 0.5)) % 1 - 0.5) < 0.05) when += 137;
  const { page } = await openApp(t, { time: when });
  const s = await stepWith(page, { randoms: [0.5, 0.5, 0.5] });
  assert.equal(s.live, String(heartRate(when, 72, 0.5)));
});

test('each sample goes to slot hrIdx mod 60 and hrIdx grows by one', async (t) => {
  const { page } = await openApp(t);
  const now = await page.evaluate(() => Date.now());
  for (const [slot, written] of [[1, 1], [59, 59], [60, 0], [125, 5]]) {
    await t.test(`hrIdx ${slot} writes slot ${written}`, async () => {
      const before = await page.evaluate(() => [...hrData]);
      const s = await stepWith(page, { base: 90 - swing(now, 0.5), slot, randoms: [0.5, 0.5, 0.5] });
      const expected = [...before];
      expected[written] = 90;
      assert.deepEqual(s.data, expected);
      assert.equal(s.hrIdx, slot + 1);
    });
  }
});

test('the vital-sign timer samples every 1000 ms, also while another page is shown, and the ring keeps the last 60', async (t) => {
  const { page } = await openApp(t, { random: 0.5 });
  assert.equal(await page.evaluate(() => hrIdx), 1);
  await page.clock.runFor(999);
  assert.equal(await page.evaluate(() => hrIdx), 1);
  await page.clock.runFor(1);
  assert.equal(await page.evaluate(() => hrIdx), 2);
  await page.click('.nav-item[data-page="sos"]');
  await page.clock.runFor(69_000);
  const { idx, data, live } = await page.evaluate(() => ({ idx: hrIdx, data: [...hrData], live: document.getElementById('liveHR').textContent }));
  assert.equal(idx, 71);
  // sample j was taken at T0 + j s (j = 0 by start-up); slot s holds the latest j with j mod 60 = s
  const expected = Array.from({ length: 60 }, (_, s) => {
    const j = s + 60 * Math.floor((70 - s) / 60);
    return heartRate(T0 + j * 1000, 72, 0.5);
  });
  assert.deepEqual(data, expected);
  assert.equal(live, String(heartRate(T0 + 70_000, 72, 0.5)));
});

// Records what drawHR does on the canvas's context.
function spyOnCanvas(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('hrCanvas');
    const ctx = canvas.getContext('2d');
    window.__draws = [];
    for (const name of ['beginPath', 'moveTo', 'lineTo', 'stroke', 'fill', 'clearRect', 'fillRect']) {
      const original = CanvasRenderingContext2D.prototype[name];
      ctx[name] = function (...args) {
        const entry = [name, ...args];
        if (name === 'stroke') {
          entry.push({
            strokeStyle: this.strokeStyle, lineWidth: this.lineWidth, shadowColor: this.shadowColor,
            shadowBlur: this.shadowBlur, shadowOffsetX: this.shadowOffsetX, shadowOffsetY: this.shadowOffsetY,
            width: canvas.width, height: canvas.height, hrIdx,
          });
        }
        window.__draws.push(entry);
        return original.apply(this, args);
      };
    }
  });
}

function checkTrace(draws, values, width, height) {
  const path = draws.filter(([m]) => ['moveTo', 'lineTo', 'stroke', 'fill'].includes(m));
  assert.deepEqual(path.map(([m]) => m), ['moveTo', ...Array(59).fill('lineTo'), 'stroke']);
  path.slice(0, 60).forEach(([, x, y], k) => {
    const ex = (k / 60) * width;
    const ey = height - ((values[k] - 40) / 80) * height;
    assert.ok(Math.abs(x - ex) < 1e-9 && Math.abs(y - ey) < 1e-9, `point ${k}: (${x}, ${y}) instead of (${ex}, ${ey})`);
  });
  const { hrIdx: _sampled, ...state } = path.at(-1)[1];
  assert.deepEqual(state, {
    strokeStyle: THEME.green.toLowerCase(), lineWidth: 2, shadowColor: THEME.green.toLowerCase(), shadowBlur: 8, shadowOffsetX: 0, shadowOffsetY: 0, width, height,
  });
  assert.ok(draws.findIndex(([m]) => m === 'beginPath') < draws.findIndex(([m]) => m === 'moveTo'), 'a new path is begun');
}

test('drawHR draws the 60 samples from the oldest at the left to the newest at 59/60 of the width', async (t) => {
  const { page } = await openApp(t);
  await spyOnCanvas(page);
  // 40 and 120 at the edges of the range, the rest spread over it; the oldest sample is in slot 7
  const ring = Array.from({ length: 60 }, (_, i) => 40 + ((i * 37) % 81));
  const result = await page.evaluate((values) => {
    hrData.splice(0, 60, ...values);
    hrIdx = 67;
    drawHR();
    return { draws: window.__draws, width: hrCanvas.clientWidth, bitmap: [hrCanvas.width, hrCanvas.height] };
  }, ring);
  const ordered = Array.from({ length: 60 }, (_, k) => ring[(67 + k) % 60]);
  assert.ok(result.width > 600);
  assert.deepEqual(result.bitmap, [result.width, 120]);
  checkTrace(result.draws, ordered, result.width, 120);
});

test('a flat trace at 72 is painted green at 0.6 of the height from the top, stopping short of the right edge', async (t) => {
  const { page } = await openApp(t);
  const pixels = await page.evaluate(() => {
    hrData.fill(72);
    drawHR();
    const ctx = hrCanvas.getContext('2d');
    const w = hrCanvas.width;
    const at = (x, y) => [...ctx.getImageData(x, y, 1, 1).data];
    return { middle: at(Math.round(w / 2), 71), below: at(Math.round(w / 2), 100), pastEnd: at(w - 2, 40) };
  });
  assert.ok(pixels.middle[1] > 150 && pixels.middle[3] > 200, `on the line: ${pixels.middle}`);
  assert.equal(pixels.below[3], 0, `well below the line: ${pixels.below}`);
  assert.equal(pixels.pastEnd[3], 0, `past the newest point: ${pixels.pastEnd}`);
});

test('each tick of the vital-sign timer samples, then draws the new sample', async (t) => {
  const { page } = await openApp(t, { random: 0.5 });
  await spyOnCanvas(page);
  await page.clock.runFor(2000);
  const strokes = (await page.evaluate(() => window.__draws)).filter(([m]) => m === 'stroke');
  assert.deepEqual(strokes.map((s) => s.at(-1).hrIdx), [2, 3]);
});

test('resizing the window redraws the trace at once at the new width', async (t) => {
  const { page } = await openApp(t);
  await spyOnCanvas(page);
  const before = await page.evaluate(() => hrCanvas.width);
  await page.setViewportSize({ width: 900, height: 720 });
  const width = await until(page, (w) => hrCanvas.width !== w && hrCanvas.width, before);
  const { draws, data, idx, shown } = await page.evaluate(() => ({ draws: window.__draws, data: [...hrData], idx: hrIdx, shown: hrCanvas.clientWidth }));
  assert.equal(width, shown);
  checkTrace(draws.slice(draws.findLastIndex(([m]) => m === 'beginPath')), Array.from({ length: 60 }, (_, k) => data[(idx + k) % 60]), width, 120);
});

test('resized while hidden the canvas is 0 × 0; back on the dashboard the trace returns within 1000 ms', async (t) => {
  const { page } = await openApp(t, { random: 0.5 });
  await page.click('.nav-item[data-page="reminders"]');
  await page.setViewportSize({ width: 1000, height: 700 });
  await until(page, () => hrCanvas.width === 0 && hrCanvas.height === 0);
  await page.clock.runFor(3000);
  assert.deepEqual(await page.evaluate(() => [hrIdx, hrCanvas.width, hrCanvas.height]), [4, 0, 0]);

  await page.click('.nav-item[data-page="dashboard"]');
  await spyOnCanvas(page);
  await page.clock.runFor(1000);
  const { draws, data, idx, size } = await page.evaluate(() => ({
    draws: window.__draws, data: [...hrData], idx: hrIdx, size: [hrCanvas.width, hrCanvas.height, hrCanvas.clientWidth],
  }));
  assert.equal(idx, 5);
  assert.ok(size[0] > 0);
  assert.deepEqual(size, [size[2], 120, size[2]]);
  checkTrace(draws.slice(draws.findLastIndex(([m]) => m === 'beginPath')), Array.from({ length: 60 }, (_, k) => data[(idx + k) % 60]), size[0], 120);
});

test('"立即测试" opens the risk assessment as its sidebar button would, in the same document', async (t) => {
  const { page, errors } = await openApp(t);
  await page.evaluate(() => { window.__sameDocument = true; });
  await page.getByRole('link', { name: '立即测试' }).click();
  assert.deepEqual(await frameState(page), {
    activeButtons: ['quiz'], activeSections: ['page-quiz'], shownSections: ['page-quiz'], title: '📋 风险评估',
  });
  assert.equal(await page.textContent('#quizQ'), '1. 你的年龄范围是？');
  assert.equal(await page.evaluate(() => window.__sameDocument), true);
  assert.deepEqual(errors, []);
});

test('the inline looks of the summary cards, and the summary grid\'s narrower columns', async (t) => {
  // 900 px: four 240 px columns do not fit beside the sidebar but three 200 px columns do
  const { page } = await openApp(t, { viewport: { width: 900, height: 720 } });
  const looks = await page.evaluate(() => {
    const s = (el) => getComputedStyle(el);
    const [, , summary] = document.getElementById('page-dashboard').children;
    const [reminder, risk, steps] = summary.children;
    const tops = (grid) => [...grid.children].map((c) => Math.round(c.getBoundingClientRect().top));
    return {
      time: [s(reminder.children[1]).fontSize, s(reminder.children[1]).fontWeight, s(reminder.children[1]).color],
      line: [s(reminder.children[2]).fontSize, s(reminder.children[2]).color],
      risk: [s(document.getElementById('riskSummary')).fontSize, s(document.getElementById('riskSummary')).color, s(document.querySelector('#riskSummary a')).color],
      count: [s(steps.children[1]).fontSize, s(steps.children[1]).fontWeight],
      stepsLine: [s(steps.children[2]).fontSize, s(steps.children[2]).color],
      statTops: tops(document.getElementById('page-dashboard').children[0]),
      summaryTops: tops(summary),
    };
  });
  assert.deepEqual(looks.time.slice(0, 2), ['24px', '700']);
  assert.ok(sameValue(looks.time[2], THEME.green));
  assert.equal(looks.line[0], '11px');
  assert.ok(sameValue(looks.line[1], THEME.text3));
  assert.equal(looks.risk[0], '13px');
  assert.ok(sameValue(looks.risk[1], THEME.text2) && sameValue(looks.risk[2], THEME.green), String(looks.risk));
  assert.deepEqual(looks.count, ['24px', '700']);
  assert.ok(looks.stepsLine[0] === '11px' && sameValue(looks.stepsLine[1], THEME.text3));
  const [a, b, c, d] = looks.statTops;
  assert.ok(a === b && c > a && c === d, `stat cards in two columns: ${looks.statTops}`);
  assert.equal(new Set(looks.summaryTops).size, 1, `summary cards on one row: ${looks.summaryTops}`);
});

// What the dashboard's own styles give a person: a live rate that does not jitter sideways as its
// digits change, values that stand out from their labels, cards that stand out from the page, and a
// trace as tall as its drawing and as wide as its panel.
test('the dashboard\'s own styles: a steady live rate, values above labels, the trace\'s size', async (t) => {
  const { page } = await openApp(t);
  const seen = await page.evaluate(() => {
    const live = document.getElementById('liveHR');
    const widthOf = (text) => { live.textContent = text; return live.getBoundingClientRect().width; };
    const widths = ['111', '888', '100'].map(widthOf);
    const size = (el) => Number.parseFloat(getComputedStyle(el).fontSize);
    const panel = document.querySelector('.hr-panel');
    return {
      // Figures of one width, asked for by name: the fonts of this machine have them anyway, those
      // of others need not, so the widths alone would not show a lost rule.
      steadyDigits: getComputedStyle(live).fontVariantNumeric === 'tabular-nums' && widths[0] === widths[1] && widths[1] === widths[2],
      valuesAboveLabels: [...document.querySelectorAll('.stat-card')].every((card) =>
        size(card.querySelector('.st-val')) > size(card.querySelector('.st-label'))),
      rateAboveUnit: size(live) > size(document.querySelector('.hr-unit')),
      cardsStandOut: [...document.querySelectorAll('.stat-card, .hr-panel')].every((card) =>
        getComputedStyle(card).backgroundColor !== getComputedStyle(document.body).backgroundColor),
      canvas: [hrCanvas.getBoundingClientRect().height, Math.abs(hrCanvas.getBoundingClientRect().width - (panel.clientWidth - 40)) < 1],
    };
  });
  assert.deepEqual(seen, { steadyDigits: true, valuesAboveLabels: true, rateAboveUnit: true, cardsStandOut: true, canvas: [120, true] });
});

test('the sleep value and the next-reminder and step cards never change', async (t) => {
  const { page } = await openApp(t, { random: [0.1, 0.9, 0.3] });
  const fixed = () => page.evaluate(() => {
    const [, , summary] = document.getElementById('page-dashboard').children;
    return [document.getElementById('dashSleep').textContent, ...[summary.children[0], summary.children[2]].map((card) => [...card.children].map((e) => e.textContent))];
  });
  const before = await fixed();
  await page.clock.runFor(120_000);
  assert.deepEqual(await fixed(), before);
  assert.deepEqual(before, ['7.5', ['⏰ 下次提醒', '14:30', '久坐提醒 · 还有 28 分钟'], ['🏃 今日步数', '4,280', '目标 8,000 · 53%']]);
});

// Counts every read of a layout figure (each one makes the engine lay the page out first when the
// page has changed since), from now on, in window.__layoutReads.
function spyOnLayoutReads(page) {
  return page.evaluate(() => {
    window.__layoutReads = [];
    const watch = (proto, names) => {
      for (const name of names) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (d.get) {
          Object.defineProperty(proto, name, { ...d, get() { window.__layoutReads.push(name); return d.get.call(this); } });
        } else {
          proto[name] = function (...args) { window.__layoutReads.push(name); return d.value.apply(this, args); };
        }
      }
    };
    watch(HTMLElement.prototype, ['offsetWidth', 'offsetHeight', 'offsetLeft', 'offsetTop', 'offsetParent']);
    watch(Element.prototype, ['clientWidth', 'clientHeight', 'scrollWidth', 'scrollHeight', 'getBoundingClientRect', 'getClientRects']);
    const computed = window.getComputedStyle;
    window.getComputedStyle = function (...args) { window.__layoutReads.push('getComputedStyle'); return computed.apply(this, args); };
  });
}

test('the ticks draw the trace at the shown size without asking the layout for it', async (t) => {
  const { page } = await openApp(t, { random: 0.5 });
  await spyOnCanvas(page);
  await spyOnLayoutReads(page);
  await page.clock.runFor(3000);
  const { reads, draws, data, idx } = await page.evaluate(() => ({
    reads: window.__layoutReads, draws: window.__draws, data: [...hrData], idx: hrIdx,
  }));
  const shown = await page.evaluate(() => [hrCanvas.clientWidth, hrCanvas.clientHeight]);
  assert.deepEqual(reads, []);
  assert.equal(draws.filter(([m]) => m === 'stroke').length, 3);
  assert.ok(shown[0] > 600);
  checkTrace(draws.slice(draws.findLastIndex(([m]) => m === 'beginPath')), Array.from({ length: 60 }, (_, k) => data[(idx + k) % 60]), shown[0], shown[1]);
});

test('a canvas that changes size without a window resize is drawn at its new size at the next tick', async (t) => {
  const { page } = await openApp(t, { random: 0.5 });
  // A narrower panel: the canvas shrinks with it while the window, and so its resize event, stay put.
  const width = await page.evaluate(() => new Promise((resolve) => {
    document.querySelector('.hr-panel').style.width = '500px';
    new ResizeObserver((entries, observer) => {
      const w = entries[0].contentRect.width;
      if (w < 500) { observer.disconnect(); resolve(Math.round(w)); }
    }).observe(hrCanvas);
  }));
  await spyOnCanvas(page);
  await page.clock.runFor(1000);
  const { draws, data, idx, shown } = await page.evaluate(() => ({
    draws: window.__draws, data: [...hrData], idx: hrIdx, shown: hrCanvas.clientWidth,
  }));
  assert.equal(shown, width);
  checkTrace(draws.slice(draws.findLastIndex(([m]) => m === 'beginPath')), Array.from({ length: 60 }, (_, k) => data[(idx + k) % 60]), width, 120);
});
