// From its first frame the window is the application's own: until the page paints, a watch of the
// screen (support/first-frame-watch.c, six rows across the window read every 2 ms from the moment
// it is mapped) sees only the page's background and surface colours, never the toolkit's light
// window colour, the engine's white or whatever lay behind the window. The release build, over
// several cold starts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { launchHost, makeProfile, releaseBin, startDisplay } from './lib/harness.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const LAUNCHES = 4;
const WATCH_MS = 60000;

// The theme's colours as the style sheet declares them, as RRGGBB.
async function themeColours() {
  const page = await readFile(path.join(here, '../../dist/app.html'), 'utf8');
  const root = /:root\s*\{([^}]*)\}/.exec(page)[1];
  const colour = (name) => {
    const m = new RegExp(`${name}:\\s*#([0-9A-Fa-f]{6})\\s*;`).exec(root);
    assert.ok(m, `the style sheet declares ${name} as #RRGGBB`);
    return m[1].toUpperCase();
  };
  return { bg: colour('--bg'), surface: colour('--surface'), card: colour('--card') };
}

const channels = (hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
// Within rounding of the colour the page asked for.
const near = (a, b) => channels(a).every((v, i) => Math.abs(v - channels(b)[i]) <= 2);

let display, scratch, watcher, theme;
before(async () => {
  theme = await themeColours();
  display = await startDisplay();
  scratch = await mkdtemp(path.join(os.tmpdir(), 'vimora-first-frame-'));
  watcher = path.join(scratch, 'first-frame-watch');
  const { stdout } = await run('pkg-config', ['--cflags', '--libs', 'x11']);
  await run('cc', ['-O2', '-Wall', '-Wextra', '-Werror', '-o', watcher,
    path.join(here, 'support/first-frame-watch.c'), ...stdout.trim().split(/\s+/)]);
});
after(async () => {
  await display?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// Starts the watch, then the host once the watch is ready; resolves to the watch's report.
async function watchOneStart() {
  const watch = spawn(watcher, [String(WATCH_MS), theme.surface, theme.card],
    { env: { ...process.env, ...display.env }, stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: watch.stdout });
  const report = { mapped: null, frames: [], painted: null };
  let host, profile;
  try {
    for await (const line of lines) {
      const [word, ...rest] = line.split(' ');
      if (word === 'ready') {
        profile = await makeProfile();
        host = launchHost({ bin: releaseBin, display, profile });
      } else if (word === 'mapped') {
        report.mapped = rest.map(Number);
      } else if (word === 'frame') {
        report.frames.push({ at: Number(rest[0]), colours: rest.slice(1).map((c) => c.split(':')[0]) });
      } else if (word === 'painted') {
        report.painted = Number(rest[0]);
      }
    }
    report.stderr = host?.stderr();
    return report;
  } finally {
    watch.kill();
    if (host) { host.killGroup(); await host.exited; }
    await profile?.remove();
  }
}

test(`before the page paints, the window shows only the page's background colours (${LAUNCHES} starts)`, async () => {
  const allowed = [theme.bg, theme.surface];
  const seen = [];
  for (let launch = 1; launch <= LAUNCHES; launch++) {
    const report = await watchOneStart();
    assert.ok(report.mapped, `start ${launch}: the window appeared (host stderr: ${report.stderr})`);
    assert.ok(report.painted !== null, `start ${launch}: the page painted within ${WATCH_MS} ms`);
    // The last picture is the page's own first frame; every one before it is the window's.
    const before = report.frames.slice(0, -1);
    const foreign = new Map();  // each colour at its first appearance
    for (const f of before)
      for (const c of f.colours) if (!allowed.some((a) => near(c, a)) && !foreign.has(c)) foreign.set(c, f.at);
    seen.push({ launch, painted: report.painted, foreign: [...foreign].map(([c, at]) => `#${c} from ${at} ms`) });
  }
  assert.deepEqual(seen.flatMap((s) => s.foreign.map((f) => `start ${s.launch}: ${f}`)), [],
    `colours other than #${theme.bg} and #${theme.surface} before the page's first frame ` +
    `(page painted at ${seen.map((s) => `${s.painted} ms`).join(', ')} after the window appeared)`);
});
