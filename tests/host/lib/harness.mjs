// Harness for tests of the real host: Xvfb displays, throw-away profiles, the release binary run
// directly, and the automation build driven through WebKitWebDriver.
//
// API (everything async returns a promise):
//
//   releaseBin, automationBin         paths of the two builds: VIMORA_RELEASE_BIN and
//                                     VIMORA_AUTOMATION_BIN (required: launchHost and startSession
//                                     fail when the one they run is not named or not there)
//   APP_CLASS                         "com.corvane.vimora", the windows' WM_CLASS
//
//   startDisplay({width, height})     → Display { name, pid, env, stop() }. Starts Xvfb (scripts/xvfb.sh)
//                                     on a display number the server picks itself,
//                                     so any number of suites run side by side.
//   makeProfile({parent})             → Profile { root, home, dataHome, cacheHome, env,
//                                     storageDir, remove() }: temporary HOME and XDG folders (in
//                                     the system's temporary folder unless `parent` says); env
//                                     also points D-Bus at a bus that does not exist, so a host
//                                     under test never meets another instance.
//   hostEnv(display, profile, extra)  → the environment a host runs with: the display's session
//                                     only (its env: DISPLAY here, WAYLAND_DISPLAY for a compositor
//                                     of lib/sessions.mjs), never one inherited from the caller.
//   startSessionBus(profile)          → Bus { address, env, stop() }: a private D-Bus session bus
//                                     (no service activation) for tests of the single instance;
//                                     pass bus.env to launchHost.
//
//   launchHost({bin, display, profile, env})
//                                     → Host { pid, exited, hasExited(), stdout, stderr,
//                                     kill(signal), killGroup(signal) }: the binary started
//                                     directly, in a process group of its own. `exited` resolves
//                                     to {code, signal}; stdout/stderr return the output so far.
//
//   findWindow(display, {pid, host, timeout})   → id of the visible window of class APP_CLASS
//                                     (of that process, when pid is given), waiting for it;
//                                     fails at once when the given Host has ended.
//   countWindows(display)             → how many visible windows of class APP_CLASS exist.
//   xprop(display, windowId, ...names)   → xprop's text for those properties.
//   windowGeometry(display, windowId) → {x, y, width, height} of the window on the screen.
//   xdotool(display, ...args)         → xdotool's standard output.
//   pressKey(display, windowId, key)  focuses the window, then types key (xdotool key names).
//   closeWithEscape(display, host, windowId)   presses Escape until the host exits; → its status.
//   screenshotDisplay(display, file)  writes the whole screen as PNG (ImageMagick import).
//   waitFor(probe, {timeout, interval, what})   polls probe until it returns a truthy value.
//   sleep(ms)
//   teardown(t, step)                 adds a step to the end of test t. The steps run last added
//                                     first (node:test runs t.after hooks first added first, which
//                                     would stop the display or remove a profile under a host that
//                                     still runs), each even when one before it failed.
//
//   startSession({display, profile, bin, env, killGroupOnExit, waitForApp})
//                                     → Session: starts WebKitWebDriver and, through it, the
//                                     automation build with its --automation argument and
//                                     {"webkitgtk:browserOptions": {binary, args}}; unless
//                                     waitForApp is false, returns once app.html has loaded. The
//                                     driver is started again on another port when one of another
//                                     test file took its port first.
//     session.execute(fnOrSource, ...args)       runs a script in the page, returns its value.
//       A function is sent as source and called with args; a string is a script body.
//     session.executeAsync(fn, ...args)          awaits the promise fn returns; a rejection
//       comes back as an Error with the page's message.
//     session.findElement(css) → element id;  session.click(css);  session.type(css, text)
//     session.pressKey(key)                      a W3C key action; keys: session.KEYS.Escape …
//     session.screenshot(file)                   PNG of the web view.
//     session.title(), session.url()
//     session.exited                             resolves to {code} when the host exits
//       (read through exit-recorder.sh); with killGroupOnExit the host's whole process group
//       (driver, helpers) is killed the moment it exits.
//     session.exitAfter(action)                  runs an action that ends the host (a key, a
//       script) and resolves to the exit status, even when the window vanished before the
//       driver could answer the action.
//     session.closeFromPage()                    exitAfter a close asked through the page bridge.
//     session.close()                            ends the session and everything it started.
//     session.restart()                          close(), then a new Session on the same
//       display and profile.
//
//   sharedSession({display: {width, height}, open, ...options})
//                                     → { display, profile, session }, filled in by a `before`
//                                     hook of the calling file and ended by its `after` hook: one
//                                     session for all the file's tests. open defaults to
//                                     startSession; a test may replace `session` (a restart).
//
// Typical use:
//   const display = await startDisplay();  teardown(t, () => display.stop());
//   const profile = await makeProfile();   teardown(t, () => profile.remove());
//   const session = await startSession({ display, profile });
//   teardown(t, () => session.close());
//   assert.equal(await session.execute(() => document.title), '…');
import { spawn, execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, readdir, readlink, rm, writeFile, mkdir, chmod } from 'node:fs/promises';
import { createServer } from 'node:net';
import { before, after } from 'node:test';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../../..');

// The builds under test are named, never guessed: binaries left in build/ by an earlier build may be
// older than the sources. A test that needs one that is not named, or not there, fails saying so.
export const releaseBin = process.env.VIMORA_RELEASE_BIN || '';
export const automationBin = process.env.VIMORA_AUTOMATION_BIN || '';
export function requireBuilt(bin) {
  if (!bin) throw new Error('no build to test: set VIMORA_RELEASE_BIN and VIMORA_AUTOMATION_BIN (npm run test:host builds and names both)');
  if (!existsSync(bin)) throw new Error(`the build under test is not there: ${bin}`);
}
export const APP_CLASS = 'com.corvane.vimora';
const exitRecorder = path.join(here, 'exit-recorder.sh');

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns something other than undefined/false, or throws after `timeout`.
export async function waitFor(probe, { timeout = 20000, interval = 50, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== false && value !== null) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

const teardownSteps = new WeakMap();

export function teardown(t, step) {
  let steps = teardownSteps.get(t);
  if (!steps) {
    steps = [];
    teardownSteps.set(t, steps);
    t.after(async () => {
      const failures = [];
      while (steps.length > 0) {
        try { await steps.pop()(); } catch (e) { failures.push(e); }
      }
      if (failures.length === 1) throw failures[0];
      if (failures.length > 1) throw new AggregateError(failures, 'teardown steps failed');
    });
  }
  steps.push(step);
}

export async function startDisplay({ width = 1600, height = 1000 } = {}) {
  // The server picks a free number itself and prints it once it accepts clients.
  const xvfb = spawn(path.join(repo, 'scripts/xvfb.sh'), [`${width}x${height}`], { stdio: ['ignore', 'pipe', 'ignore'] });
  let ended = false;
  xvfb.on('exit', () => { ended = true; });
  let printed = '';
  xvfb.stdout.on('data', (chunk) => { printed += chunk; });
  try {
    await waitFor(() => ended || printed.includes('\n'), { timeout: 20000, what: 'Xvfb to print its display number' });
  } catch (error) { xvfb.kill('SIGKILL'); throw error; }
  if (ended) throw new Error('Xvfb ended before it had a display');
  const name = `:${printed.trim()}`;
  return {
    name,
    pid: xvfb.pid,  // the server's own: xvfb.sh execs it
    env: { DISPLAY: name },
    async stop() {
      if (ended) return;
      const gone = new Promise((resolve) => xvfb.once('exit', resolve));
      xvfb.kill('SIGTERM');
      await gone;
    },
  };
}

export async function makeProfile({ parent = os.tmpdir() } = {}) {
  const root = await mkdtemp(path.join(parent, 'vimora-host-test-'));
  const dirs = Object.fromEntries(['home', 'data', 'cache', 'config', 'runtime'].map((d) => [d, path.join(root, d)]));
  for (const dir of Object.values(dirs)) await mkdir(dir, { recursive: true });
  await chmod(dirs.runtime, 0o700);
  return {
    root,
    home: dirs.home,
    dataHome: dirs.data,
    cacheHome: dirs.cache,
    storageDir: path.join(dirs.data, APP_CLASS, 'localstorage'),
    env: {
      HOME: dirs.home,
      XDG_DATA_HOME: dirs.data,
      XDG_CACHE_HOME: dirs.cache,
      XDG_CONFIG_HOME: dirs.config,
      XDG_RUNTIME_DIR: dirs.runtime,
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(dirs.runtime, 'no-bus')}`,
    },
    // A helper process killed a moment ago may still be closing files in it.
    remove: () => rm(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 }),
  };
}

// What the engine's sandboxed page process says on standard error where the session has no bus (the
// test sessions point D-Bus at one that does not exist): not the program's words.
export const engineWithoutBus = new RegExp('^(\\*\\* )?\\((process|WebKitWebProcess):\\d+\\): (WARNING|Gdk-WARNING) \\*\\*: [\\d:.]+: '
  + "(Failed to connect to bus: Could not connect: No such file or directory|Can't connect to a11y bus: Could not connect: "
  + 'No such file or directory|Settings portal not found: .*)$');
// The lines of `text` (standard error) that are not empty and not the engine's words above.
export const programLines = (text) => text.split('\n').filter((line) => line.trim() !== '' && !engineWithoutBus.test(line));

export function hostEnv(display, profile, extra = {}) {
  const env = { ...process.env, NO_AT_BRIDGE: '1', ...profile.env, ...extra };
  // The session the display stands for, and no other: an X display or a Wayland socket.
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  if (display) Object.assign(env, display.env);
  for (const [k, v] of Object.entries(extra)) if (v === undefined) delete env[k];
  // The engine's sandbox shows the page process only the system's folders and those named in
  // LD_LIBRARY_PATH: the folders of the test's own modules, loaded into every process of the program,
  // go there, so that the page process loads them as the other processes do.
  const modules = [env.GTK_MODULES, env.LD_PRELOAD].filter(Boolean).join(':').split(/[:\s]+/)
    .filter((file) => path.isAbsolute(file)).map((file) => path.dirname(file));
  if (modules.length) env.LD_LIBRARY_PATH = [...new Set([...modules, ...(env.LD_LIBRARY_PATH ?? '').split(':')])].filter(Boolean).join(':');
  return env;
}

export async function startSessionBus(profile) {
  const socket = path.join(profile.env.XDG_RUNTIME_DIR, 'bus');
  const address = `unix:path=${socket}`;
  const config = path.join(profile.root, 'session-bus.conf');
  // No service directories: nothing is activated behind the test's back (accessibility buses).
  await writeFile(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>${address}</listen>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
`);
  const daemon = spawn('dbus-daemon', ['--nofork', `--config-file=${config}`], { stdio: 'ignore' });
  let ended = false;
  const exited = new Promise((resolve) => daemon.on('exit', () => { ended = true; resolve(); }));
  await waitFor(() => ended || existsSync(socket), { timeout: 10000, what: 'the session bus' });
  if (ended) throw new Error('dbus-daemon did not start');
  return {
    address,
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    async stop() { if (!ended) { daemon.kill(); await exited; } },
  };
}

export function launchHost({ bin = releaseBin, display, profile, env = {} }) {
  requireBuilt(bin);
  const child = spawn(bin, [], { env: hostEnv(display, profile, env), detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  // A binary that cannot be started (not built, say) ends the host at once, with the reason on
  // its standard error, rather than leave every wait for it hanging.
  let failed = false;
  child.on('error', (error) => { failed = true; err += `${error.message}\n`; });
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal }));
    child.on('error', () => resolve({ code: null, signal: null }));
  });
  const closed = new Promise((resolve) => { child.on('close', resolve); child.on('error', resolve); });
  return {
    pid: child.pid,
    hasExited: () => failed || child.exitCode !== null || child.signalCode !== null,
    exited: exited.then(async (status) => { await closed; return status; }),
    stdout: () => out,
    stderr: () => err,
    kill: (signal = 'SIGTERM') => { try { child.kill(signal); } catch { /* gone */ } },
    killGroup: (signal = 'SIGKILL') => { try { process.kill(-child.pid, signal); } catch { /* gone */ } },
  };
}

export async function xdotool(display, ...args) {
  const { stdout } = await run('xdotool', args.map(String), { env: { ...process.env, ...display.env } });
  return stdout;
}

async function searchWindows(display, pid) {
  const args = ['search', '--onlyvisible', '--classname', `^${APP_CLASS.replaceAll('.', '\\.')}$`];
  if (pid) args.splice(1, 0, '--pid', String(pid));
  try {
    return (await xdotool(display, ...args)).split('\n').filter(Boolean);
  } catch { return []; }  // xdotool exits 1 when nothing matches
}

// With `host` (from launchHost), a host that ends before showing its window fails the wait at
// once, and a failure tells what the host wrote on standard error.
export async function findWindow(display, { pid, host, timeout = 30000 } = {}) {
  try {
    return await waitFor(async () => {
      if (host?.hasExited()) throw new Error('the host ended before its window appeared');
      return (await searchWindows(display, pid))[0];
    }, { timeout, what: 'the host window' });
  } catch (e) {
    if (host) e.message += `; host stderr: ${host.stderr().trim()}`;
    throw e;
  }
}

export async function countWindows(display) {
  return (await searchWindows(display)).length;
}

export async function xprop(display, windowId, ...names) {
  const { stdout } = await run('xprop', ['-id', String(windowId), ...names], { env: { ...process.env, ...display.env } });
  return stdout;
}

export async function windowGeometry(display, windowId) {
  const { stdout } = await run('xwininfo', ['-id', String(windowId)], { env: { ...process.env, ...display.env } });
  const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(stdout)[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

export async function pressKey(display, windowId, key) {
  await xdotool(display, 'windowfocus', '--sync', windowId);
  await xdotool(display, 'key', key);
}

// Presses Escape in the window until the host exits, and returns its exit status. The page binds
// the key only once app.html has loaded with the host's bridge, so an exit shows the page was
// reached.
export async function closeWithEscape(display, host, windowId) {
  let status;
  host.exited.then((s) => { status = s; });
  await waitFor(async () => {
    if (status) return true;
    await pressKey(display, windowId, 'Escape').catch(() => {});
    await sleep(300);
    return status !== undefined;
  }, { timeout: 20000, what: 'the window to close on Escape' });
  return host.exited;
}

export async function screenshotDisplay(display, file) {
  await run('import', ['-window', 'root', file], { env: { ...process.env, ...display.env } });
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// Whether process `pid` holds the socket that listens on TCP `port`, by the socket's inode in
// /proc/net/tcp* and among the process's descriptors.
async function listensOn(pid, port) {
  const inodes = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const line of (await readFile(table, 'utf8').catch(() => '')).split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      // local address "ADDR:PORT" in hexadecimal, state 0A is LISTEN, the inode is the tenth field
      if (fields.length > 9 && fields[3] === '0A' && parseInt(fields[1].split(':').at(-1), 16) === port) inodes.add(fields[9]);
    }
  }
  for (const fd of await readdir(`/proc/${pid}/fd`).catch(() => [])) {
    const target = await readlink(`/proc/${pid}/fd/${fd}`).catch(() => '');
    if (inodes.has(/^socket:\[(\d+)\]$/.exec(target)?.[1])) return true;
  }
  return false;
}

export async function startSession({ display, profile, bin = automationBin, env = {}, killGroupOnExit = false, waitForApp = true }) {
  requireBuilt(bin);
  const exitFile = path.join(profile.root, `exit-${Date.now()}-${Math.random().toString(36).slice(2)}`);
  const driverEnv = hostEnv(display, profile, {
    ...env,
    VIMORA_WRAPPED_BIN: bin,
    VIMORA_EXIT_FILE: exitFile,
    VIMORA_KILL_GROUP_ON_EXIT: killGroupOnExit ? '1' : '0',
  });
  // The port is free when picked but not held until the driver binds it: a driver of another test
  // file may take it first, and then answer in this one's place. Whose driver listens is checked,
  // and a lost race is run again on another port.
  let driver, driverLog, driverExited, base;
  const killAll = () => { try { process.kill(-driver.pid, 'SIGKILL'); } catch { /* gone */ } };

  async function request(method, route, body, timeout = 60000) {
    const response = await fetch(base + route, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeout),
    });
    const json = await response.json();
    if (json?.value?.error) {
      const error = new Error(`WebDriver ${json.value.error}: ${json.value.message}`);
      error.webdriver = json.value;
      throw error;
    }
    return json.value;
  }

  let id;
  try {
    for (let attempt = 1; ; attempt += 1) {
      const port = await freePort();
      // A group of its own: the driver, the host it starts and the engine's helpers share it.
      driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: driverEnv, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
      driverLog = '';
      driver.stderr.on('data', (d) => { driverLog += d; });
      driverExited = new Promise((resolve) => driver.on('exit', resolve));
      base = `http://127.0.0.1:${port}`;
      const answered = await waitFor(async () => {
        if (driver.exitCode !== null || driver.signalCode !== null) return 'by none';
        try {
          if (!(await request('GET', '/status', undefined, 1000)).ready) return false;
        } catch { return false; }
        return (await listensOn(driver.pid, port)) ? 'by ours' : 'by another';
      }, { timeout: 15000, what: 'WebKitWebDriver' });
      if (answered === 'by ours') break;
      killAll();
      if (attempt === 5) throw new Error(`WebKitWebDriver lost the race for its port five times (last ${answered})`);
    }
    const created = await request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: exitRecorder, args: ['--automation'] } } },
    });
    id = created.sessionId;
    if (waitForApp) {
      // The window opens at the root and index.html forwards at once; scripts sent meanwhile
      // would be cut off by that navigation.
      await waitFor(async () => {
        try {
          return (await request('POST', `/session/${id}/execute/sync`, {
            script: 'return location.href + " " + document.readyState', args: [],
          }, 5000)) === 'vimora://app/app.html complete';
        } catch { return false; }
      }, { timeout: 20000, what: 'app.html to load' });
    }
  } catch (e) {
    killAll();
    throw new Error(`${e.message}\n${driverLog}`);
  }

  // Polled until the host exits or the session is closed, whichever comes first.
  let stopPolling;
  const exited = new Promise((resolve) => {
    const timer = setInterval(async () => {
      try {
        const text = (await readFile(exitFile, 'utf8')).trim();
        if (text === '') return;
        clearInterval(timer);
        resolve({ code: Number(text) });
      } catch { /* not yet */ }
    }, 20);
    // A session a failed test never closed must not keep its file's process alive for ever.
    timer.unref();
    stopPolling = () => clearInterval(timer);
  });

  const toSource = (fn) => (typeof fn === 'function' ? `return (${fn}).apply(null, arguments);` : fn);
  const elementId = async (css) => (await request('POST', `/session/${id}/element`, { using: 'css selector', value: css }))[ELEMENT];
  let closed = false;

  const session = {
    id,
    display,
    profile,
    exited,
    KEYS: { Escape: '\uE00C', Enter: '\uE007', Tab: '\uE004', Backspace: '\uE003' },
    request,
    execute: (fn, ...args) => request('POST', `/session/${id}/execute/sync`, { script: toSource(fn), args }),
    async executeAsync(fn, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
          .then((value) => done({ ok: true, value }), (e) => done({ ok: false, message: String(e && e.message || e) }));`;
      const result = await request('POST', `/session/${id}/execute/async`, { script, args });
      if (!result.ok) throw new Error(result.message);
      return result.value;
    },
    findElement: elementId,
    async click(css) { await request('POST', `/session/${id}/element/${await elementId(css)}/click`, {}); },
    async type(css, text) { await request('POST', `/session/${id}/element/${await elementId(css)}/value`, { text }); },
    async pressKey(key) {
      await request('POST', `/session/${id}/actions`, {
        actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
      });
    },
    async screenshot(file) {
      await writeFile(file, Buffer.from(await request('GET', `/session/${id}/screenshot`), 'base64'));
    },
    title: () => request('GET', `/session/${id}/title`),
    url: () => request('GET', `/session/${id}/url`),
    driverLog: () => driverLog,
    // Runs an action that ends the host and resolves to its exit status. The window can be gone
    // before the driver has answered the action itself ("no such window", or "Could not parse
    // script result" for a script), more often on a slow machine; such an error counts only if
    // the host does not then exit.
    async exitAfter(action) {
      let failure;
      await action().catch((e) => { failure = e; });
      const status = await Promise.race([exited, sleep(failure ? 30000 : 60000).then(() => null)]);
      if (status === null) throw failure ?? new Error('the host did not exit');
      return status;
    },
    // The close is queued behind the script's answer, so that the answer usually arrives first.
    closeFromPage: () => session.exitAfter(() => session.execute(() => { setTimeout(() => window.vimoraHost.close(), 0); })),
    async close() {
      if (closed) return;
      closed = true;
      try { await request('DELETE', `/session/${id}`, undefined, 10000); } catch { /* host already gone */ }
      killAll();
      await Promise.race([driverExited, sleep(5000)]);
      await Promise.race([exited, sleep(500)]);
      stopPolling();
    },
    async restart(options = {}) {
      await session.close();
      return startSession({ display, profile, bin, env, killGroupOnExit, waitForApp, ...options });
    },
  };
  return session;
}

export function sharedSession({ display: displayOptions, open = startSession, ...options } = {}) {
  const shared = {};
  before(async () => {
    shared.display = await startDisplay(displayOptions);
    shared.profile = await makeProfile();
    shared.session = await open({ display: shared.display, profile: shared.profile, ...options });
  });
  after(async () => {
    await shared.session?.close();
    await shared.profile?.remove();
    await shared.display?.stop();
  });
  return shared;
}
