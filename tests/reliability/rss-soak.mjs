// Memory soak of the real host: the release build shows its dashboard (vital signs and trace
// redrawn every second) for a stretch of real time under Xvfb, and the resident memory of all its
// processes (the host and the engine's helpers) is summed every few seconds.
//
//   node tests/reliability/rss-soak.mjs [SECONDS]      (default 600)
//
// After a one-minute warm-up, the mean of the first minute is the baseline and the mean of the
// last minute the end; the run fails (exit 1) when the end exceeds the baseline by more than
// 5 MiB. Uses VIMORA_RELEASE_BIN like the host suite.
import { readFile, readdir } from 'node:fs/promises';
import os from 'node:os';
import { findWindow, launchHost, makeProfile, sleep, startDisplay } from '../host/lib/harness.mjs';

const SECONDS = Number(process.argv[2] || 600);
const INTERVAL = 5;
const WARMUP = 60;
const WINDOW = 60;
const LIMIT_KIB = 5 * 1024;

async function processTree(root) {
  const parents = new Map();
  for (const pid of (await readdir('/proc')).filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = await readFile(`/proc/${pid}/stat`, 'latin1');
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i += 1) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

async function kib(pid, file, field) {
  try {
    const text = await readFile(`/proc/${pid}/${file}`, 'latin1');
    return Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
  } catch { return 0; }
}

async function sample(root) {
  const pids = await processTree(root);
  let rss = 0;
  let pss = 0;
  for (const pid of pids) {
    rss += await kib(pid, 'status', 'VmRSS');
    pss += await kib(pid, 'smaps_rollup', 'Pss');
  }
  return { processes: pids.length, rss, pss };
}

const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const mib = (k) => (k / 1024).toFixed(1);

const display = await startDisplay();
const profile = await makeProfile();
const host = launchHost({ display, profile });
let status = 1;
try {
  await findWindow(display, { pid: host.pid, host });
  console.log(`rss-soak: ${SECONDS} s on the dashboard, ${os.cpus().length} cores, ${new Date().toISOString()}`);
  const samples = [];
  const start = Date.now();
  for (let t = 0; t <= SECONDS; t += INTERVAL) {
    await sleep(Math.max(0, start + t * 1000 - Date.now()));
    const s = { t, ...(await sample(host.pid)) };
    samples.push(s);
    if (t % 60 === 0) console.log(`t=${String(t).padStart(4)} s  processes ${s.processes}  RSS ${mib(s.rss)} MiB  PSS ${mib(s.pss)} MiB`);
  }
  const measured = samples.filter((s) => s.t >= WARMUP);
  const first = measured.filter((s) => s.t < WARMUP + WINDOW);
  const last = measured.filter((s) => s.t > SECONDS - WINDOW);
  const base = mean(first.map((s) => s.rss));
  const end = mean(last.map((s) => s.rss));
  const peak = Math.max(...measured.map((s) => s.rss));
  const growth = end - base;
  console.log(`summed RSS: baseline ${mib(base)} MiB, end ${mib(end)} MiB, peak ${mib(peak)} MiB, growth ${(growth / 1024).toFixed(2)} MiB (limit 5)`);
  console.log(`summed PSS: baseline ${mib(mean(first.map((s) => s.pss)))} MiB, end ${mib(mean(last.map((s) => s.pss)))} MiB`);
  status = growth <= LIMIT_KIB ? 0 : 1;
  console.log(status === 0 ? 'rss-soak: PASS' : 'rss-soak: FAIL, resident memory grew by more than 5 MiB');
} finally {
  host.killGroup();
  await host.exited;
  await profile.remove();
  await display.stop();
}
process.exit(status);
