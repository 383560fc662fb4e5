// The one-second tick in the real engine, variant beside variant in one session: drawHR as it is,
// with the bitmap's size assigned on every tick, with the layout read (and so forced) before it as
// the tick once did, and without the trace's glow. Each tick is timed to a fraction of WebKit's
// whole-millisecond clock as in bench/bench.mjs; the variants alternate tick by tick, and the
// medians are printed. Uses the automation build (VIMORA_AUTOMATION_BIN or build/automation/).
//
// usage: node bench/tick-variants.mjs [TICKS]
import { makeProfile, sleep, startDisplay } from '../tests/host/lib/harness.mjs';
import { openApp } from '../tests/host/support/app.mjs';

const ticks = Number(process.argv[2] || 400);
const display = await startDisplay({ width: 1600, height: 1000 });
const profile = await makeProfile();
const app = await openApp({ display, profile });
try {
  await sleep(1500);  // start-up's own timers and first frames
  const medians = await app.execute((n) => {
    const clock = () => performance.now();
    const nextEdge = () => { const t = clock(); let u; while ((u = clock()) === t) {} return u; };
    const turnsToEdge = () => { const t = clock(); let k = 0; while (clock() === t) k++; return k; };
    // One accessor for every variant, so that all pay the same for it; only the last one turns
    // the glow's blur to 0.
    const blur = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'shadowBlur');
    let glow = true;
    Object.defineProperty(hrCtx, 'shadowBlur', {
      configurable: true,
      get() { return blur.get.call(this); },
      set(v) { blur.set.call(this, glow ? v : 0); },
    });
    const withoutGlow = (draw) => () => { glow = false; try { draw(); } finally { glow = true; } };
    const variants = {
      'as it is': () => drawHR(),
      'size assigned every tick': () => { hrCanvas.width = hrCanvas.width; hrCanvas.height = hrCanvas.height; drawHR(); },
      'layout read first (the tick before)': () => { void hrCanvas.offsetWidth; hrCanvas.width = hrCanvas.width; drawHR(); },
      'without the glow': withoutGlow(() => drawHR()),
    };
    const names = Object.keys(variants);
    const times = Object.fromEntries(names.map((k) => [k, []]));
    for (let i = 0; i < 50; i++) for (const k of names) { updateHR(); variants[k](); }  // warm the JIT
    for (let i = 0; i < n; i++) {
      for (const k of names) {
        const start = nextEdge();
        updateHR(); variants[k]();
        const after = clock();
        const rest = turnsToEdge(), whole = turnsToEdge();
        times[k].push(Math.max(0, after + 1 - start - Math.min(rest / whole, 1)));
      }
    }
    const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[s.length >> 1]; };
    return names.map((k) => [k, median(times[k])]);
  }, ticks);
  console.log(`| tick variant (updateHR + drawHR) | median of ${ticks} (ms) |`);
  console.log('|---|---|');
  for (const [name, ms] of medians) console.log(`| ${name} | ${ms.toFixed(3)} |`);
} finally {
  await app.close();
  await profile.remove();
  await display.stop();
}
