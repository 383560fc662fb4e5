// Figures for tests/RELIABILITY.md, §"Edges": how long the release build takes from exec to the
// application document loaded (first start, which compiles the load rules, and a later start,
// which loads them), and how long from a killed page process to the document loaded again.
// Runs the build under test and, side by side in the same run, a baseline build when given.
//
//   node tests/reliability/edges-figures.mjs [RUNS]      (default 5)
//   VIMORA_RELEASE_BIN=… VIMORA_BASELINE_BIN=…
//
// Prints one line per build and measure: median and range in milliseconds.
import { makeProfile, releaseBin, startDisplay, waitFor } from '../host/lib/harness.mjs';
import { buildSupport, helpersOf, launchProbed } from '../host/support/probe.mjs';

const runs = Number(process.argv[2] || 5);
const builds = { current: releaseBin };
if (process.env.VIMORA_BASELINE_BIN) builds.baseline = process.env.VIMORA_BASELINE_BIN;

const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)]} ms (${sorted[0]}–${sorted.at(-1)}, n=${sorted.length})`;
};

await buildSupport();  // compiled once, before any clock starts
const display = await startDisplay();
const figures = {};
const record = (build, measure, ms) => { ((figures[build] ??= {})[measure] ??= []).push(ms); };
try {
  for (let run = 0; run < runs; run++) {
    // Alternating builds within each round, so both see the same load on the machine.
    for (const [name, bin] of Object.entries(builds)) {
      const profile = await makeProfile();
      try {
        for (const start of ['first start', 'later start']) {
          const began = Date.now();
          const host = await launchProbed({ bin, display, profile });
          await host.whenLoaded(1, 60000);
          record(name, `exec → app.html loaded, ${start}`, Date.now() - began);
          if (start === 'later start' && name === 'current') {
            const { web } = await waitFor(async () => { const h = await helpersOf(host.pid); return h.web.length === 1 && h; });
            const killed = Date.now();
            process.kill(web[0], 'SIGKILL');
            await host.whenLoaded(2, 60000);
            record(name, 'page process killed → app.html loaded again', Date.now() - killed);
          }
          host.kill('SIGTERM');
          await host.exited;
        }
      } finally {
        await profile.remove();
      }
    }
  }
} finally {
  await display.stop();
}
for (const [build, measures] of Object.entries(figures)) {
  for (const [measure, values] of Object.entries(measures)) console.log(`${build}: ${measure}: ${summary(values)}`);
}
process.exit(0);
