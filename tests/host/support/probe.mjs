// The release build with a look inside: view-probe-module.c loaded through GTK_MODULES runs page
// script on request and records loads and context menus; fault-injection.c, preloaded, makes the
// machine fail in chosen ways. Neither changes the program.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, readdir, writeFile, rename } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { launchHost, releaseBin, sleep, waitFor } from '../lib/harness.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));

async function pkgFlags(...packages) {
  const { stdout } = await run('pkg-config', ['--cflags', '--libs', ...packages]);
  return stdout.trim().split(/\s+/);
}

// The C helpers of the host suite, each built from source on first use, once per test file, into
// a temporary folder removed when the file's process ends.
const flags = ['-O2', '-Wall', '-Wextra', '-Werror'];
const HELPERS = {
  'view-probe-module.so': async () => ['-shared', '-fPIC', ...flags, path.join(here, 'view-probe-module.c'),
    ...await pkgFlags('gtk+-3.0', 'webkit2gtk-4.1')],
  'fault-injection.so': async () => ['-shared', '-fPIC', ...flags, path.join(here, 'fault-injection.c'),
    ...await pkgFlags('gio-2.0'), '-ldl'],
  // A file manager's side of a drop (XDND).
  'xdnd-drop': async () => ['-std=c11', '-D_POSIX_C_SOURCE=200809L', '-O2', path.join(here, '../../reliability/xdnd-drop.c'),
    ...await pkgFlags('x11')],
  // A window manager's close request.
  'wm-close': async () => ['-std=c11', ...flags, path.join(here, 'wm-close.c'), ...await pkgFlags('x11')],
};
let helperDir;
const builds = new Map();
export function buildHelper(name) {
  if (!builds.has(name)) {
    builds.set(name, (async () => {
      if (!helperDir) {
        helperDir = mkdtempSync(path.join(os.tmpdir(), 'vimora-helpers-'));
        const dir = helperDir;
        process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
      }
      const out = path.join(helperDir, name);
      await run('cc', ['-o', out, ...await HELPERS[name]()]);
      return out;
    })());
  }
  return builds.get(name);
}

// The probe module and the fault-injection shim; returns their paths.
export async function buildSupport() {
  const [module, faults] = await Promise.all([buildHelper('view-probe-module.so'), buildHelper('fault-injection.so')]);
  return { module, faults };
}

// Runs the release build (or `bin`) with the probe module; `faults` are fault-injection
// variables, which also preload the shim. Returns the launchHost Host with:
//   run(fn, ...args)      runs fn(...args) in the page (awaited) and returns its JSON value
//   events()              the event lines so far
//   waitForEvent(re)      waits for an event line matching re and returns it
//   whenLoaded(n)         waits until app.html has finished loading n times
//   input(text)           puts an input through GTK inside the program ("click X Y" in the view,
//                         "key NAME", "state"), for sessions without input devices; resolves to
//                         {grab}: whether a popup or menu of the program then holds GTK's grab
export async function launchProbed({ bin = releaseBin, display, profile, env = {}, faults = null, probeDir }) {
  const support = await buildSupport();
  const dir = probeDir ?? await mkdtemp(path.join(profile.root, 'probe-'));
  await mkdir(dir, { recursive: true });
  const host = launchHost({
    bin, display, profile,
    env: {
      GTK_MODULES: support.module,
      VIMORA_TEST_PROBE_DIR: dir,
      ...(faults ? { LD_PRELOAD: support.faults, ...faults } : {}),
      ...env,
    },
  });
  let next = 1;
  let nextInput = 1;
  const events = async () => (await readFile(path.join(dir, 'events'), 'utf8').catch(() => '')).split('\n').filter(Boolean);
  const probe = {
    dir,
    async run(fn, ...args) {
      const n = next++;
      const body = `return await (${fn}).apply(null, ${JSON.stringify(args)});`;
      const file = path.join(dir, `in-${n}.js`);
      await writeFile(`${file}.partial`, body);
      await rename(`${file}.partial`, file);
      const answer = await waitFor(async () => {
        if (host.hasExited()) throw new Error(`the host ended; stderr: ${host.stderr()}`);
        return readFile(path.join(dir, `out-${n}.json`), 'utf8').then(JSON.parse, () => null);
      }, { timeout: 20000, interval: 20, what: `page script ${n}` });
      if ('error' in answer) throw new Error(answer.error);
      return answer.value;
    },
    async input(text) {
      const n = nextInput++;
      const file = path.join(dir, `act-${n}.txt`);
      await writeFile(`${file}.partial`, text);
      await rename(`${file}.partial`, file);
      return waitFor(async () => {
        if (host.hasExited()) throw new Error(`the host ended; stderr: ${host.stderr()}`);
        return readFile(path.join(dir, `act-${n}.json`), 'utf8').then(JSON.parse, () => null);
      }, { timeout: 20000, interval: 20, what: `input ${n} (${text})` });
    },
    events,
    waitForEvent: (re, timeout = 20000) => waitFor(async () => (await events()).find((line) => re.test(line)),
      { timeout, what: `an event like ${re}` }),
    async whenLoaded(times = 1, timeout = 20000) {
      await waitFor(async () => {
        if (host.hasExited()) throw new Error(`the host ended; stderr: ${host.stderr()}`);
        return (await events()).filter((l) => l === 'load-finished vimora://app/app.html').length >= times;
      }, { timeout, what: `app.html loaded ${times} time(s)` });
    },
  };
  return Object.assign(host, probe);
}

// What GDK says of an input put through by the probe where no seat gives it a device.
export const probeInputWarnings = /^\(.*\): Gdk-WARNING \*\*: [\d:.]+: Event with type \d+ not holding a GdkDevice\. It is most likely synthesized outside Gdk\/GTK\+$/;

// The processes below `pid`, at any depth, each as { pid, program } (the name of the program it runs).
export async function descendantsOf(pid) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const below = [];
  const visit = (of) => {
    for (const [child, parent] of parents) if (parent === of) { below.push(child); visit(child); }
  };
  visit(pid);
  // The program's name is read for these alone: callers poll this every few milliseconds.
  const named = await Promise.all(below.map(async (child) => {
    try {
      return { pid: child, program: path.basename((await readFile(`/proc/${child}/cmdline`, 'utf8')).split('\0')[0]) };
    } catch { return null; /* gone meanwhile */ }
  }));
  return named.filter(Boolean);
}

// The engine's helpers among the processes below `pid`, by kind: { web: [pids], network: [pids] }.
// Found by the program each runs, at any depth: the page process runs under bubblewrap (two of its
// processes between it and the program) when it is sandboxed.
export async function helpersOf(pid) {
  const below = await descendantsOf(pid);
  const running = (program) => below.filter((p) => p.program === program).map((p) => p.pid);
  return { web: running('WebKitWebProcess'), network: running('WebKitNetworkProcess') };
}

// Saves an emergency contact through the page's own field and button of a probed host; returns what
// page storage then holds.
export const saveContact = (host, contact) => host.run((value) => {
  navTo('sos');
  document.getElementById('emergencyContact').value = value;
  document.querySelector('#page-sos .btn-save').click();
  return localStorage.getItem('emergencyContact');
}, contact);
// The saved-contact line the page shows.
export const shownContact = (host) => host.run(() => document.getElementById('savedContact').textContent);

export { sleep };
