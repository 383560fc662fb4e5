// Idle cost of the release host in each kind of session it runs in: X11 (Xvfb) and Wayland (a
// headless weston), side by side in one run, the order alternating round by round. For each launch,
// after a settling time with the dashboard shown: the CPU time of the host and its engine helpers
// (its child processes), and of the display server (Xvfb or the compositor, not counted in the
// host's figure), over an idle window, as % of one core.
//
// usage: node bench/sessions.mjs [--rounds N] [--settle S] [--idle S]
// Uses build/release/aroven-vimora, or VIMORA_RELEASE_BIN.
import { readdir, readFile } from 'node:fs/promises';
import { launchHost, makeProfile, sleep, startDisplay } from '../tests/host/lib/harness.mjs';
import { startWeston } from '../tests/host/lib/sessions.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(`--${name}`);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const o = { rounds: option('rounds', 3), settle: option('settle', 10), idle: option('idle', 20) };
const TICKS_PER_S = 100;  // USER_HZ

// utime + stime of a process, in clock ticks; 0 once it has gone.
async function cpuTicks(pid) {
  try {
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch { return 0; }
}

async function childrenOf(pid) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) found.push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  return found;
}

async function measure(kind) {
  const display = kind === 'wayland' ? await startWeston() : await startDisplay();
  const profile = await makeProfile();
  const host = launchHost({ display, profile });
  try {
    await sleep(o.settle * 1000);
    if (host.hasExited()) throw new Error(`${kind}: the host ended: ${host.stderr()}`);
    const tree = [host.pid, ...await childrenOf(host.pid)];
    const server = display.pid;
    const sum = async (pids) => (await Promise.all(pids.map(cpuTicks))).reduce((a, b) => a + b, 0);
    const [hostBefore, serverBefore, t0] = [await sum(tree), await cpuTicks(server), Date.now()];
    await sleep(o.idle * 1000);
    const [hostAfter, serverAfter, t1] = [await sum(tree), await cpuTicks(server), Date.now()];
    const percent = (ticks) => (100 * ticks / TICKS_PER_S) / ((t1 - t0) / 1000);
    return { host: percent(hostAfter - hostBefore), server: percent(serverAfter - serverBefore), processes: tree.length };
  } finally {
    host.killGroup('SIGTERM');
    await host.exited;
    await profile.remove();
    await display.stop();
  }
}

const results = { x11: [], wayland: [] };
for (let round = 0; round < o.rounds; round++) {
  for (const kind of round % 2 === 0 ? ['x11', 'wayland'] : ['wayland', 'x11']) {
    const m = await measure(kind);
    results[kind].push(m);
    process.stderr.write(`sessions: round ${round + 1}/${o.rounds} ${kind}: host ${m.host.toFixed(2)} %, ` +
      `server ${m.server.toFixed(2)} % (${m.processes} processes)\n`);
  }
}
const median = (values) => { const v = [...values].sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };
const cell = (values) => `${median(values).toFixed(2)} (${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)})`;
console.log(`Idle CPU, dashboard shown, ${o.idle} s after ${o.settle} s, ${o.rounds} rounds (% of one core, median (min–max))`);
console.log('| session | host and helpers | display server (not counted) |');
console.log('|---|---|---|');
for (const kind of ['x11', 'wayland']) {
  console.log(`| ${kind === 'x11' ? 'X11 (Xvfb)' : 'Wayland (weston, headless, pixman)'} | ${cell(results[kind].map((m) => m.host))} | ${cell(results[kind].map((m) => m.server))} |`);
}
