// The one-second tick in the real engine, the page's routines as they are beside those of an
// earlier revision of the page, in one session: updateHR + drawHR as they are, the same without
// the trace's glow, and the earlier revision's updateHR + drawHR (loaded from git into the same
// document). Measured first with the dashboard shown, then with another page shown, then on the
// dashboard again as on a screen of twice the density (the page told the pixel ratio is 2, so the
// bitmap has four times the pixels and the glow twice the radius). Each tick is
// timed to a fraction of WebKit's whole-millisecond clock as in bench/bench.mjs; the variants
// alternate tick by tick, and the medians are printed. Uses the automation build
// (VIMORA_AUTOMATION_BIN or build/automation/).
//
// usage: node bench/tick-variants.mjs [TICKS] [--before REV]   (REV defaults to 1209a52)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { joinPage } from '../tests/shared/joined-page.mjs';
import { makeProfile, sleep, startDisplay } from '../tests/host/lib/harness.mjs';
import { openApp } from '../tests/host/support/app.mjs';

const args = process.argv.slice(2);
const revAt = args.indexOf('--before');
const before = revAt >= 0 ? args.splice(revAt, 2)[1] : '1209a52';
const ticks = Number(args[0] || 400);

// A revision whose page was kept as parts (page/) is joined as the build joins it.
function pageAt(rev) {
  try {
    return execFileSync('git', ['show', `${rev}:dist/app.html`], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    const dir = mkdtempSync(path.join(tmpdir(), 'vimora-page-'));
    try {
      execFileSync('sh', ['-c', `git archive ${rev} page | tar -x -C "${dir}"`]);
      joinPage({ page: path.join(dir, 'page'), output: path.join(dir, 'app.html') });
      return readFileSync(path.join(dir, 'app.html'), 'utf8');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
}
const oldPage = pageAt(before);
// The earlier revision's tick routines, declared inside a function of their own so that they call
// each other and not the current ones; the state they share (hrData, hrIdx, hrCanvas, hrCtx,
// hrCanvasSize, describeHR) is the page's.
const routine = (name) => {
  const start = oldPage.indexOf(`\nfunction ${name}(`);
  if (start < 0) return '';
  return oldPage.slice(start, oldPage.indexOf('\n}\n', start) + 3);
};
const oldRoutines = `(function () {${['updateHR', 'measureHRCanvas', 'shownHRCanvasSize', 'drawHR'].map(routine).join('')}
  return { updateHR: updateHR, drawHR: drawHR };
})()`;

const display = await startDisplay({ width: 1600, height: 1000 });
const profile = await makeProfile();
const app = await openApp({ display, profile });
try {
  await sleep(1500);  // start-up's own timers and first frames
  // The page is shown first and given time to lay out, so that the canvas's observer has reported
  // the size the page then has (0 × 0 off the dashboard).
  const measure = async (page, ratio = 1) => { await app.execute((p) => navTo(p), page); await sleep(500); return app.execute((n, source, r) => {
    const earlier = (0, eval)(source);
    // A denser screen, as the page sees one: a new bitmap at the next draw, at r times the size.
    if (r !== 1) Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => r });
    const clock = () => performance.now();
    const nextEdge = () => { const t = clock(); let u; while ((u = clock()) === t) {} return u; };
    const turnsToEdge = () => { const t = clock(); let k = 0; while (clock() === t) k++; return k; };
    // Only the glow variant turns the blur to 0, around its own tick: the page sets its drawing
    // state only with a new bitmap, so the blur it finds is the one it keeps.
    const withoutGlow = (tick) => () => {
      hrCtx.shadowBlur = 0;
      try { tick(); } finally { hrCtx.shadowBlur = 8 * hrCtx.getTransform().a; }
    };
    const variants = {
      'as it is': () => { updateHR(); drawHR(); },
      'before': () => { earlier.updateHR(); earlier.drawHR(); },
      'as it is, without the glow': withoutGlow(() => { updateHR(); drawHR(); }),
    };
    const names = Object.keys(variants);
    const times = Object.fromEntries(names.map((k) => [k, []]));
    for (let i = 0; i < 50; i++) for (const k of names) variants[k]();  // warm the JIT
    for (let i = 0; i < n; i++) {
      // the order rotates, so that no variant always follows the same one
      for (const k of names.map((_, j) => names[(i + j) % names.length])) {
        const start = nextEdge();
        variants[k]();
        const after = clock();
        const rest = turnsToEdge(), whole = turnsToEdge();
        times[k].push(Math.max(0, after + 1 - start - Math.min(rest / whole, 1)));
      }
    }
    const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[s.length >> 1]; };
    if (r !== 1) { delete window.devicePixelRatio; drawHR(); }
    return names.map((k) => [k, median(times[k])]);
  }, ticks, oldRoutines, ratio); };
  const shown = await measure('dashboard');
  const hidden = await measure('sos');
  const dense = await measure('dashboard', 2);
  console.log(`| tick variant | dashboard shown, median of ${ticks} (ms) | another page shown (ms) | dashboard at 2× (ms) |`);
  console.log('|---|---|---|---|');
  shown.forEach(([name, ms], i) => console.log(`| ${name === 'before' ? `the page of ${before}` : name} | ${ms.toFixed(3)} | ${hidden[i][1].toFixed(3)} | ${dense[i][1].toFixed(3)} |`));
} finally {
  await app.close();
  await profile.remove();
  await display.stop();
}
