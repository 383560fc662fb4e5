// Measures Aroven Vimora side by side with the engine floor and a Chromium app window and prints a
// table of medians (min–max) and ratios. Run through bench/run.sh, which builds what this needs.
//
// usage: node bench/bench.mjs [--quick] [--runs N] [--idle S] [--unmapped S] [--settle S] [--ticks N]
//                             [--subjects a,b,...] [--only start,tick,store,binary]
// Subjects: product, floor, browser (the default three), product-reduced-motion (the product with
// the desktop's animations turned off: gtk-enable-animations=0, which the engine reports to the page
// as prefers-reduced-motion: reduce) and, for experiments, floor-accel-on-demand,
// floor-accel-always, floor-no-blink (the page without the status dot's endless blink) and
// floor-paced-N (the engine's animation frame rate switched on, as the product does, and the status
// dot's blink paced at N frames a second by the page's own routine).
// product@PATH measures another build of the product (an experiment's binary) beside this one.
// Any subject may end in +NAME=VALUE...: environment variables for that launch (experiments with the
// engine's documented variables, e.g. floor+WEBKIT_DISABLE_COMPOSITING_MODE=1); a floor subject may
// end in !FEATURE...: engine features turned off (e.g. floor-paced-10!PreferPageRenderingUpdatesNear60FPS).
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, copyFileSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { joinPage } from '../tests/shared/joined-page.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
// The Chromium and floor subjects read the joined document; a bench run needs no build of it first.
joinPage();
const bin = {
  product: process.env.VIMORA_RELEASE_BIN || path.join(root, 'build/bench-release/aroven-vimora'),
  automation: process.env.VIMORA_AUTOMATION_BIN || path.join(root, 'build/bench-automation/aroven-vimora'),
  floor: path.join(root, 'build/bench/vimora-bench-floor'),
  probe: path.join(root, 'build/bench/vimora-bench-probe'),
  store: path.join(root, 'build/bench/vimora-bench-store'),
  chromium: process.env.CHROMIUM_BIN || '/usr/bin/chromium',
};
const SCREEN = { width: 1600, height: 1000 };
const WINDOW = { width: 1100, height: 720 };

function parseArgs(argv) {
  const o = { runs: 5, idle: 60, unmapped: 30, settle: 10, ticks: 1000, tickRuns: 5, storeReps: 10,
    subjects: ['product', 'floor', 'browser'], only: ['start', 'tick', 'store', 'binary'] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], v = () => argv[++i];
    if (a === '--quick') Object.assign(o, { runs: 2, idle: 10, unmapped: 10, ticks: 300, tickRuns: 2, storeReps: 3 });
    else if (a === '--runs') o.runs = o.tickRuns = Number(v());
    else if (a === '--idle') o.idle = Number(v());
    else if (a === '--unmapped') o.unmapped = Number(v());
    else if (a === '--settle') o.settle = Number(v());
    else if (a === '--ticks') o.ticks = Number(v());
    else if (a === '--subjects') o.subjects = v().split(',');
    else if (a === '--only') o.only = v().split(',');
    else throw new Error(`unknown option ${a}`);
  }
  return o;
}

// ---------------------------------------------------------------- processes and displays

function run(cmd, args, { env = process.env, stdin = 'ignore', stderrFile } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, args, { env, stdio: [stdin, 'pipe', 'pipe'] });
    let out = '', err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', reject);
    child.on('close', (code) => {
      if (stderrFile) writeFileSync(stderrFile, err);
      resolve({ code, out, err });
    });
  });
}

// A private Xvfb for one measurement, so no window or state of an earlier one is on screen.
async function startXvfb() {
  // scripts/xvfb.sh: the server picks a free number itself and prints it once it accepts clients.
  const proc = spawn(path.join(root, 'scripts/xvfb.sh'), [`${SCREEN.width}x${SCREEN.height}`, '-br'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  let printed = '';
  proc.stdout.on('data', (chunk) => { printed += chunk; });
  for (let i = 0; i < 200 && proc.exitCode === null && !printed.includes('\n'); i++) await sleep(50);
  if (!printed.includes('\n')) { await stopProcess(proc); throw new Error('Xvfb did not start'); }
  return { display: `:${printed.trim()}`, pid: proc.pid, stop: () => stopProcess(proc) };
}

async function stopProcess(proc) {
  if (proc.exitCode !== null || proc.signalCode !== null) return;
  const gone = new Promise((r) => proc.once('exit', r));
  proc.kill('SIGTERM');
  const timer = setTimeout(() => proc.kill('SIGKILL'), 3000);
  await gone;
  clearTimeout(timer);
}

// A fresh home for every launch: a cold profile, and the user's own data never touched.
function freshEnv(display) {
  const home = mkdtempSync(path.join(tmpdir(), 'vimora-bench-'));
  const env = {
    PATH: process.env.PATH, DISPLAY: display, HOME: home, LANG: 'C.UTF-8',
    XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
  };
  return { env, home, cleanup: () => rmSync(home, { recursive: true, force: true }) };
}

function subjectCommand(name, home) {
  const x = Math.floor((SCREEN.width - WINDOW.width) / 2), y = Math.floor((SCREEN.height - WINDOW.height) / 2);
  switch (name) {
    case 'product': return [bin.product];
    case (name.startsWith('product@') && name): return [name.slice('product@'.length)];
    case 'product-reduced-motion': return [bin.product];
    case 'floor': return [bin.floor];
    case 'floor-accel-on-demand': return [bin.floor, '--accel', 'on-demand'];
    case 'floor-accel-always': return [bin.floor, '--accel', 'always'];
    case 'floor-no-blink': {
      // The same page without its one animation that runs for ever (the status dot's blink).
      const doc = path.join(home, 'app.html');
      writeFileSync(doc, staticDocument());
      return [bin.floor, '--document', doc];
    }
    case (/^floor-paced-\d+$/.test(name) && name): {
      // The engine's frame-rate feature on, as in the product, and the page's own table asking N for
      // the blink.
      const doc = path.join(home, 'app.html');
      const page = readFileSync(path.join(root, 'dist/app.html'), 'utf8');
      const blink = /\{ name: 'blink', frameRate: \d+ \}/;
      if (!blink.test(page)) throw new Error('the page has no frame rate for the blink to change');
      writeFileSync(doc, page.replace(blink, `{ name: 'blink', frameRate: ${Number(name.split('-')[2])} }`));
      return [bin.floor, '--feature', 'WebAnimationsCustomFrameRate', '--document', doc];
    }
    case 'browser': {
      const doc = path.join(home, 'app.html');
      copyFileSync(path.join(root, 'dist/app.html'), doc);
      return [bin.chromium, `--app=file://${doc}`, `--user-data-dir=${path.join(home, 'chromium')}`,
        '--no-sandbox', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync',
        `--window-size=${WINDOW.width},${WINDOW.height}`, `--window-position=${x},${y}`];
    }
    default: throw new Error(`unknown subject ${name}`);
  }
}

// The desktop's setting to turn animations off, as GTK 3 reads it from the user's configuration.
function animationsOff(env) {
  const dir = path.join(env.XDG_CONFIG_HOME, 'gtk-3.0');
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, 'settings.ini'), '[Settings]\ngtk-enable-animations=0\n');
}

function staticDocument() {
  const doc = readFileSync(path.join(root, 'dist/app.html'), 'utf8');
  return doc.replace('</style>', '.status-dot{animation:none!important}</style>');
}

// One launch under the probe: first paint, PSS after settling, CPU while idle.
// The product's launches add a second idle window with the window unmapped (minimised).
async function measureLaunch(name, o, { settle = o.settle, idle = o.idle, unmapped = name === 'product' ? o.unmapped : 0 } = {}) {
  const x = await startXvfb();
  const { env, home, cleanup } = freshEnv(x.display);
  try {
    const [subject, ...assignments] = name.split('+');
    const [base, ...off] = subject.split('!');
    const cmd = [...subjectCommand(base, home), ...off.flatMap((f) => ['--no-feature', f])];
    if (base === 'product-reduced-motion') animationsOff(env);
    for (const a of assignments) env[a.slice(0, a.indexOf('='))] = a.slice(a.indexOf('=') + 1);
    const r = await run(bin.probe, ['--settle', String(settle), '--idle', String(idle), '--unmapped', String(unmapped),
      '--timeout', '60', '--xserver-pid', String(x.pid), '--', ...cmd], { env });
    const line = r.out.trim().split('\n').pop();
    let m;
    try { m = JSON.parse(line); } catch { m = null; }
    if (!m || !m.painted) {
      throw new Error(`${name}: no first paint seen (probe exit ${r.code})\n${r.err.slice(-2000)}`);
    }
    return m;
  } finally {
    await x.stop();
    cleanup();
  }
}

// ---------------------------------------------------------------- page tick through WebDriver

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

async function webdriver(base, method, route, body) {
  const res = await fetch(`${base}${route}`, {
    method, headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value ?? json).slice(0, 500)}`);
  return json.value;
}

// WebKit rounds performance.now() to whole milliseconds, too coarse for a tick of a fraction of one.
// So each tick starts right on a millisecond edge, and after it the script spins to the next edge,
// counting loop turns, then counts the turns of the following whole millisecond: their ratio is the
// unused rest of the tick's last millisecond. A tick's time is the whole milliseconds it spanned
// minus that rest. A plain loop's mean is reported beside it as a cross-check.
const TICK_SCRIPT = `
  const n = arguments[0], clock = () => performance.now();
  const nextEdge = () => { const t = clock(); let u; while ((u = clock()) === t) {} return u; };
  const turnsToEdge = () => { const t = clock(); let k = 0; while (clock() === t) k++; return k; };
  for (let i = 0; i < 100; i++) { updateHR(); drawHR(); turnsToEdge(); }  // warm the JIT
  const ticks = new Array(n), coarse = new Array(n);
  for (let i = 0; i < n; i++) {
    const start = nextEdge();
    updateHR(); drawHR();
    const after = clock();
    const rest = turnsToEdge(), whole = turnsToEdge();
    ticks[i] = Math.max(0, after + 1 - start - Math.min(rest / whole, 1));
    coarse[i] = after - start;
  }
  const t0 = clock();
  for (let i = 0; i < n; i++) { updateHR(); drawHR(); }
  const batchMean = (clock() - t0) / n;
  return { ticks, coarse, batchMean };`;

async function measureTicks(o) {
  const x = await startXvfb();
  const { env, cleanup } = freshEnv(x.display);
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  let session;
  try {
    for (let i = 0; ; i++) {
      try { await webdriver(base, 'GET', '/status'); break; } catch (e) { if (i > 100) throw e; await sleep(50); }
    }
    session = (await webdriver(base, 'POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: bin.automation, args: ['--automation'] } } } })).sessionId;
    const exec = (script, args = []) => webdriver(base, 'POST', `/session/${session}/execute/sync`, { script, args });
    for (let i = 0; ; i++) {
      const ready = await exec("return location.pathname === '/app.html' && document.readyState === 'complete' && typeof updateHR === 'function' && typeof drawHR === 'function'").catch(() => false);
      if (ready) break;
      if (i > 200) throw new Error('app.html with updateHR/drawHR never became ready');
      await sleep(50);
    }
    await sleep(1000);  // let start-up's own timers and first frames pass
    const canvas = await exec("const c = document.getElementById('hrCanvas'); return [c.clientWidth, c.clientHeight]");
    if (!(canvas[0] > 0 && canvas[1] > 0)) throw new Error(`the trace canvas is not shown (${canvas})`);
    const r = await exec(TICK_SCRIPT, [o.ticks]);
    // The same ticks with the trace's glow taken out (measurement only): the rest is the glow's share.
    // The blur is written as 0 rather than ignored, and at once: the context keeps its state from
    // draw to draw, and a page may set it only with a new bitmap.
    await exec(`const blur = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'shadowBlur');
      Object.defineProperty(hrCtx, 'shadowBlur', { configurable: true, get() { return blur.get.call(this); },
        set() { blur.set.call(this, 0); } });
      hrCtx.shadowBlur = 0;`);
    const bare = await exec(TICK_SCRIPT, [o.ticks]);
    return { median: median(r.ticks), coarseMedian: median(r.coarse), batchMean: r.batchMean,
      resolution: smallestStep(r.coarse), canvas, withoutGlow: median(bare.ticks) };
  } finally {
    if (session) await webdriver(base, 'DELETE', `/session/${session}`).catch(() => {});
    await stopProcess(driver);
    await x.stop();
    cleanup();
  }
}

function smallestStep(values) {
  const distinct = [...new Set(values.map((v) => Math.round(v * 1e6) / 1e6))].sort((a, b) => a - b);
  let step = Infinity;
  for (let i = 1; i < distinct.length; i++) step = Math.min(step, distinct[i] - distinct[i - 1]);
  return step;
}

// ---------------------------------------------------------------- store and binary

async function measureStore(o) {
  const r = await run(bin.store, ['--benchmark_format=json', `--benchmark_repetitions=${o.storeReps}`,
    '--benchmark_enable_random_interleaving=true', '--benchmark_min_time=0.2']);
  if (r.code !== 0) throw new Error(`store benchmark failed:\n${r.err}`);
  const runs = JSON.parse(r.out).benchmarks.filter((b) => b.run_type === 'iteration');
  const byName = {};
  // CPU time of the benchmark thread: on a shared machine, wall time mostly measures the neighbours.
  for (const b of runs) (byName[b.run_name] ??= []).push(b.cpu_time * unitToUs(b.time_unit));
  return byName;
}

const unitToUs = (u) => ({ ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[u]);

function strippedSize(file) {
  const tmp = mkdtempSync(path.join(tmpdir(), 'vimora-bench-strip-'));
  try {
    const out = path.join(tmp, 'stripped');
    execFileSync('strip', ['-o', out, file]);
    return { stripped: statSync(out).size, built: statSync(file).size };
  } finally {
    rmSync(tmp, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------- statistics and the table

function median(values) {
  const s = [...values].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}
const stats = (v) => ({ median: median(v), min: Math.min(...v), max: Math.max(...v), n: v.length });
const fmt = (x, d) => (Number.isFinite(x) ? x.toFixed(d) : '–');
const cell = (s, d) => (s ? `${fmt(s.median, d)} (${fmt(s.min, d)}–${fmt(s.max, d)})` : 'not measured');
const ratioCell = (a, b) => (a && b ? `${fmt(a.median / b.median, 2)}×` : '–');
const verdict = (ok) => (ok === undefined ? '' : ok ? 'meets' : 'MISSES');

// The goals, each beside its figure. "Today" is the build before this round's idle and start-up
// work (bench/RESULTS.md): PSS 1.01 × floor, 123.2 KB, serving 1.06 × the bare decode.
const GOALS = {
  paint: ['≤ 1.0 × floor', (p, f) => p.median <= f.median],
  // Per launch, not by medians: one light frame in one launch is the flash.
  dark: ['no light frame before the first paint, every launch',
    (launches) => launches.every((m) => m.dark_ms <= m.window_ms && m.light_ms === 0)],
  pss: ['≤ 1.01 × floor (today)', (p, f) => p.median <= 1.01 * f.median],
  idle: ['≤ 0.35 × floor', (p, f) => p.median <= 0.35 * f.median],
  calm: ['≤ 0.35 × animations on', (calm, p) => calm.median <= 0.35 * p.median],
  unmapped: ['≤ 0.5 %', (p) => p.median <= 0.5],
  store: ['≤ 1.06 × bare decode (today)', (st, br) => st.median <= 1.06 * br.median],
  binary: ['≤ 123.2 KB (today)', (kb) => kb <= 123.2],
  tick: ['≤ 0.6 ms', (t) => t.median <= 0.6],
};

function table(o, results) {
  const L = [];
  const s = results.launch;
  const sub = (name, key) => (s[name] ? stats(s[name].map(key)) : undefined);
  const rows = [];
  const paint = (n) => sub(n, (m) => m.paint_ms);
  const shown = (n) => sub(n, (m) => m.window_ms);
  const dark = (n) => sub(n, (m) => m.dark_ms);
  // Per launch: how long the window showed light colours before the first paint.
  const light = (n) => sub(n, (m) => m.light_ms);
  const pss = (n) => sub(n, (m) => m.pss_kib / 1024);
  const idle = (n) => sub(n, (m) => (100 * m.idle_cpu_s) / m.idle_s);
  const xidle = (n) => sub(n, (m) => (100 * m.xserver_idle_cpu_s) / m.idle_s);
  const unmapped = (n) => (s[n]?.every((m) => m.unmapped_s > 0) ? sub(n, (m) => (100 * m.unmapped_cpu_s) / m.unmapped_s) : undefined);
  const judge = ([goal, ok], ...figures) => [goal, verdict(figures.every(Boolean) ? ok(...figures) : undefined)];
  if (s.product || s.floor || s.browser) {
    const p = paint('product'), f = paint('floor'), b = paint('browser');
    const sp = shown('product'), sf = shown('floor'), sb = shown('browser');
    rows.push(['cold start to window shown (ms)', cell(sp, 0), cell(sf, 0), cell(sb, 0),
      ratioCell(sp, sf), ratioCell(sp, sb), '', '']);
    const dp = dark('product'), df = dark('floor'), db = dark('browser');
    rows.push(['cold start to first dark frame (ms)', cell(dp, 0), cell(df, 0), cell(db, 0),
      ratioCell(dp, df), ratioCell(dp, db), GOALS.dark[0], verdict(s.product && GOALS.dark[1](s.product))]);
    rows.push(['  light frames before the first paint (ms, per launch)', cell(light('product'), 0), cell(light('floor'), 0),
      cell(light('browser'), 0), '', '', '', '']);
    rows.push(['cold start to first paint (ms)', cell(p, 0), cell(f, 0), cell(b, 0),
      ratioCell(p, f), ratioCell(p, b), ...judge(GOALS.paint, p, f)]);
    const pm = pss('product'), fm = pss('floor'), bm = pss('browser');
    rows.push([`PSS of the process tree at ${o.settle} s (MiB)`, cell(pm, 1), cell(fm, 1), cell(bm, 1),
      ratioCell(pm, fm), ratioCell(pm, bm), ...judge(GOALS.pss, pm, fm)]);
    const pi = idle('product'), fi = idle('floor');
    rows.push([`idle CPU, dashboard shown, ${o.idle} s (% of one core)`, cell(pi, 2), cell(fi, 2), cell(idle('browser'), 2),
      ratioCell(pi, fi), ratioCell(pi, idle('browser')), ...judge(GOALS.idle, pi, fi)]);
    const pu = unmapped('product');
    rows.push([`idle CPU, window unmapped, ${o.unmapped} s (% of one core)`, cell(pu, 2), '', '', '', '',
      ...judge(GOALS.unmapped, pu)]);
    rows.push([`  X server while idle, shown (% of one core, not counted)`, cell(xidle('product'), 2),
      cell(xidle('floor'), 2), cell(xidle('browser'), 2), '', '', '', '']);
    rows.push(['  processes in the tree', cell(sub('product', (m) => m.procs), 0),
      cell(sub('floor', (m) => m.procs), 0), cell(sub('browser', (m) => m.procs), 0), '', '', '', '']);
  }
  if (s['product-reduced-motion']) {
    const calm = idle('product-reduced-motion'), p = idle('product');
    rows.push([`idle CPU, dashboard shown, animations off on the desktop, ${o.idle} s (% of one core)`, cell(calm, 2),
      '', '', '', '', ...judge(GOALS.calm, calm, p)]);
    rows.push(['  × the product with animations on', p && calm ? `${fmt(calm.median / p.median, 2)}×` : '–',
      '', '', '', '', '', '']);
  }
  for (const extra of Object.keys(s).filter((n) => !['product', 'floor', 'browser', 'product-reduced-motion'].includes(n))) {
    const f = idle('floor'), e = idle(extra);
    rows.push([`${extra}: shown / first dark frame / paint / light frames ms, PSS MiB, idle % (× floor)`,
      `${cell(shown(extra), 0)} / ${cell(dark(extra), 0)} / ${cell(paint(extra), 0)} / ${cell(light(extra), 0)}, ${cell(pss(extra), 1)}, ${cell(e, 2)}`,
      '', '', ratioCell(e, f), '', '', '']);
  }
  if (results.store) {
    const st = stats(results.store.serve), br = stats(results.store.bare);
    rows.push(['store: serve /app.html (µs)', cell(st, 1), '', '', '', '', ...judge(GOALS.store, st, br)]);
    rows.push(['  bare BrotliDecoderDecompress (µs)', cell(br, 1), '', '', '', '', `ratio ${fmt(st.median / br.median, 3)}×`, '']);
  }
  if (results.binary) {
    const kb = results.binary.stripped / 1000;
    rows.push(['stripped aroven-vimora (KB)', fmt(kb, 1), '', '', '', '', ...judge(GOALS.binary, kb)]);
  }
  if (results.tick) {
    const t = stats(results.tick.map((r) => r.median));
    rows.push([`page tick updateHR+drawHR, median of ${o.ticks} (ms)`, cell(t, 3), '', '', '', '', ...judge(GOALS.tick, t)]);
    const bare = stats(results.tick.map((r) => r.withoutGlow));
    rows.push(['  the same without the trace\'s glow (measurement only, ms)', cell(bare, 3), '', '', '', '',
      `glow ${fmt(100 * (1 - bare.median / t.median), 0)} % of the tick`, '']);
  }
  L.push(`| figure | Vimora median (min–max) | engine floor | Chromium --app | × floor | × browser | goal | |`);
  L.push('|---|---|---|---|---|---|---|---|');
  for (const r of rows) L.push(`| ${r.join(' | ')} |`);
  if (s.product && s.floor) {
    const rounds = s.product.map((m, i) => [m, s.floor[i], s.browser?.[i]]);
    L.push('');
    L.push(`First paint per round (ms), product / floor${s.browser ? ' / browser' : ''}: ` +
      rounds.map((r) => r.filter(Boolean).map((m) => fmt(m.paint_ms, 0)).join('/')).join(', '));
    L.push(`Window shown / first dark frame / first paint / light frames per launch (ms): ` +
      Object.keys(s).map((n) => `${n} ${s[n].map((m) => [m.window_ms, m.dark_ms, m.paint_ms, m.light_ms].map((v) => fmt(v, 0)).join('/')).join(', ')}`).join('; '));
  }
  return L.join('\n');
}

// ---------------------------------------------------------------- main

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const results = { options: o, launch: {}, date: new Date().toISOString() };
  const need = (f) => { if (!existsSync(f)) throw new Error(`missing ${f}; run bench/run.sh`); };

  if (o.only.includes('start')) {
    for (const n of o.subjects) need(subjectCommand(n.split('+')[0].split('!')[0], tmpdir())[0]);
    // One unmeasured launch each: libraries and fonts into the page cache, like any later start.
    for (const n of o.subjects) await measureLaunch(n, o, { settle: 1, idle: 0, unmapped: 0 });
    for (let r = 0; r < o.runs; r++) {
      // Rotate the order each round so no subject always follows the same neighbour.
      const order = o.subjects.map((_, i) => o.subjects[(i + r) % o.subjects.length]);
      for (const n of order) {
        const m = await measureLaunch(n, o);
        (results.launch[n] ??= []).push(m);
        process.stderr.write(`bench: round ${r + 1}/${o.runs} ${n}: window ${m.window_ms} ms, dark ${m.dark_ms} ms, paint ${m.paint_ms} ms, ` +
          `PSS ${(m.pss_kib / 1024).toFixed(1)} MiB, idle ${m.idle_cpu_s} s CPU` +
          (m.unmapped_s > 0 ? `, unmapped ${m.unmapped_cpu_s} s CPU` : '') + '\n');
      }
    }
  }
  if (o.only.includes('tick')) {
    need(bin.automation);
    results.tick = [];
    for (let r = 0; r < o.tickRuns; r++) {
      const t = await measureTicks(o);
      results.tick.push(t);
      process.stderr.write(`bench: tick run ${r + 1}/${o.tickRuns}: median ${t.median.toFixed(4)} ms ` +
        `(mean of a plain loop ${t.batchMean.toFixed(4)} ms, clock step ${t.resolution.toFixed(3)} ms, ` +
        `canvas ${t.canvas.join('×')}; without the glow ${t.withoutGlow.toFixed(4)} ms)\n`);
    }
  }
  if (o.only.includes('store')) {
    need(bin.store);
    const byName = await measureStore(o);
    results.store = { serve: byName.BM_ServeAppHtml, bare: byName.BM_BareBrotliDecompress };
  }
  if (o.only.includes('binary')) {
    need(bin.product);
    results.binary = strippedSize(bin.product);
  }

  const out = path.join(root, 'build/bench/results.json');
  writeFileSync(out, JSON.stringify(results, null, 1));
  let cpu = '';
  try { cpu = execFileSync('sh', ['-c', "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], { encoding: 'utf8' }).trim(); } catch {}
  const memGiB = (Number(execFileSync('sh', ['-c', "awk '/MemTotal/{print $2}' /proc/meminfo"], { encoding: 'utf8' })) / 1048576).toFixed(1);
  const cores = execFileSync('nproc', { encoding: 'utf8' }).trim();
  console.log(`Aroven Vimora benchmarks, ${results.date.slice(0, 10)}: ${cores} cores, ${memGiB} GiB, ${cpu}`);
  console.log(`${o.runs} runs per launch figure, ${o.tickRuns} tick runs, ${o.storeReps} store repetitions; ` +
    `medians (min–max); ratios are of the medians of this run.\n`);
  console.log(table(o, results));
  console.log(`\nraw figures: ${path.relative(root, out)}`);
}

main().catch((e) => { console.error(`bench: ${e.stack || e}`); process.exit(1); });
