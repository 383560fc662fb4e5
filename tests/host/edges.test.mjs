// The release build at its edges: a page process that dies, load rules that cannot be stored, the
// engine's browser menu, downloads, print and full screen, failures the machine hands the program,
// ending signals and a relaunch during the close, dropped text and javascript: addresses, and the
// modes of the profile folders. (Link hints: tests/reliability/link-hints.test.mjs, a long run.)
// Everything here runs the release build itself; view-probe-module.c looks into its web view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import {
  APP_CLASS, countWindows, findWindow, launchHost, makeProfile, releaseBin, requireBuilt, sleep, startDisplay,
  startSessionBus, teardown, waitFor, xdotool, xprop,
} from './lib/harness.mjs';
import { onTheAccessibilityBus } from './support/accessibility-bus.mjs';
import { NOTHING_LEFT, startRecorder, tryTheNetworkInPage } from './support/network.mjs';
import { dropOnWindow } from './support/drop.mjs';
import { helpersOf, launchProbed, saveContact, shownContact } from './support/probe.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));

let display, scratch;
before(async () => {
  display = await startDisplay({ width: 1600, height: 1000 });
  scratch = await mkdtemp(path.join(os.tmpdir(), 'vimora-edges-'));
});
after(async () => {
  await display?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// A profile and a probed release host, both gone at the end of the test.
async function probedHost(t, options = {}) {
  const profile = options.profile ?? await makeProfile();
  const host = await launchProbed({ display, profile, ...options });
  teardown(t, async () => {
    host.killGroup();
    await host.exited;
    if (!options.profile) await profile.remove();
  });
  return { host, profile };
}

// The program's own lines on standard error (the graphics stack may add warnings of its own).
const stderrLines = (host) => host.stderr().split('\n').filter((line) => line.startsWith('aroven-vimora'));
// The page's close request. The script's own answer may be lost with the window; the exit status
// that the callers check afterwards tells whether the close happened.
const closeFromPage = (host) => host.run(() => { setTimeout(() => window.vimoraHost.close(), 0); }).catch(() => {});


// The program's failure message: its one dialog, found by its title and dismissed with a real Return.
async function messageDialog() {
  return waitFor(async () => {
    const ids = (await xdotool(display, 'search', '--onlyvisible', '--name', '^Aroven Vimora$').catch(() => '')).split('\n').filter(Boolean);
    return ids.length === 1 && ids[0];
  }, { what: 'the message dialog' });
}
async function dismissMessage() {
  const dialog = await messageDialog();
  await xdotool(display, 'windowfocus', '--sync', dialog);
  await xdotool(display, 'key', 'Return');
}
// A failure after start-up: the message, only the message, then 101 with one diagnostic line.
async function endsWithMessage(host, diagnostic) {
  const dialog = await messageDialog();
  assert.match(await xprop(display, dialog, 'WM_CLASS'), new RegExp(`"${APP_CLASS}"`));
  assert.equal(await countWindows(display), 1, 'only the message is left');
  assert.equal(host.hasExited(), false, 'the program waits until the message is read');
  await dismissMessage();
  assert.deepEqual(await host.exited, { code: 101, signal: null });
  const lines = stderrLines(host);
  assert.match(lines.at(-1), diagnostic, host.stderr());
  return lines;
}

// ---- The page process dies -------------------------------------------------------------------

async function killPageProcess(host) {
  const { web } = await waitFor(async () => {
    const helpers = await helpersOf(host.pid);
    return helpers.web.length === 1 && helpers;
  }, { what: 'one web process' });
  process.kill(web[0], 'SIGKILL');
  return web[0];
}

test('a killed page process: the application comes back with its saved settings, and still closes with 0', async (t) => {
  const { host } = await probedHost(t);
  await host.whenLoaded(1);
  assert.equal(await saveContact(host, '13800138000'), '13800138000');
  await host.run(() => { window.__inMemory = 'lost with the process'; });

  const killed = await killPageProcess(host);
  const start = Date.now();
  // How soon is a figure for the benchmark notes (tests/RELIABILITY.md), not a bound of the test.
  await host.whenLoaded(2, 15000);
  t.diagnostic(`page back ${Date.now() - start} ms after the kill`);
  assert.equal(await shownContact(host), '✅ 13800138000');
  assert.equal(await host.run(() => window.__inMemory ?? null), null, 'a new document');
  assert.ok(!(await helpersOf(host.pid)).web.includes(killed));

  const lines = stderrLines(host);
  assert.equal(lines.length, 1, host.stderr());
  assert.match(lines[0], /^aroven-vimora: the page process ended \(.+\); loading the application again$/);
  await closeFromPage(host);
  assert.deepEqual(await host.exited, { code: 0, signal: null });
});

test('a page process that dies three times within a minute: a message in Chinese, then a non-zero end with a diagnostic', async (t) => {
  const { host } = await probedHost(t);
  await host.whenLoaded(1);
  for (let round = 1; round <= 2; round++) {
    await killPageProcess(host);
    await host.whenLoaded(round + 1, 15000);
  }
  await killPageProcess(host);
  // The main window goes; a dialog of the program takes its place and waits for the person.
  const dialog = await messageDialog();
  assert.match(await xprop(display, dialog, '_NET_WM_WINDOW_TYPE'), /_NET_WM_WINDOW_TYPE_DIALOG/);
  const lines = await endsWithMessage(host, /^aroven-vimora: .*page process ended 3 times within 60 s/);
  assert.equal(lines.filter((l) => /loading the application again/.test(l)).length, 2, host.stderr());
});

// ---- Load rules ---------------------------------------------------------------------------------

const tryTheNetwork = (host, base) => host.run(tryTheNetworkInPage, base);

// The first thing that runs in every document: a load towards the recorder. A document that ran
// before the rules were in place reaches it.
const earlyLoad = (base) => `new Image().src = ${JSON.stringify(`${base}/early?`)} + encodeURIComponent(location.href);`;

// The rule store answers late, as on a slow disk: a document that loaded before the rules would reach
// the recorder.
const slowRuleStore = { VIMORA_TEST_DELAY_RULE_STORE_MS: '2500' };

test('no document loads before the load rules are in place, on a first start', async (t) => {
  const remote = await startRecorder(t);
  const { host } = await probedHost(t, { faults: slowRuleStore, env: { VIMORA_TEST_EARLY_SCRIPT: earlyLoad(remote.base) } });
  await host.whenLoaded(1);
  assert.match(await tryTheNetwork(host, remote.base), new RegExp(`^200 \\d+ ${NOTHING_LEFT}$`));
  assert.deepEqual(remote.hits, []);
});

test('a damaged stored rule list: the page still runs confined', async (t) => {
  const remote = await startRecorder(t);
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  let { host } = await probedHost(t, { profile });
  await host.whenLoaded(1);
  await closeFromPage(host);
  assert.deepEqual(await host.exited, { code: 0, signal: null });
  const store = path.join(profile.cacheHome, APP_CLASS, 'content-rules');
  const stored = await readdir(store);
  assert.ok(stored.length > 0, 'a compiled list was kept');
  for (const name of stored) await writeFile(path.join(store, name), 'not a rule list \u0000\u0001'.repeat(64));

  ({ host } = await probedHost(t, { profile, env: { VIMORA_TEST_EARLY_SCRIPT: earlyLoad(remote.base) } }));
  const outcome = await Promise.race([host.whenLoaded(1).then(() => 'loaded'), host.exited]);
  if (outcome === 'loaded') {
    assert.match(await tryTheNetwork(host, remote.base), new RegExp(`^200 \\d+ ${NOTHING_LEFT}$`));
  } else {
    assert.deepEqual(outcome, { code: 101, signal: null }, host.stderr());
  }
  assert.deepEqual(remote.hits, []);
});

test('with a rule store that cannot be written the rules go to a private temporary folder, removed at the end', async (t) => {
  const remote = await startRecorder(t);
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  await mkdir(path.join(profile.cacheHome, APP_CLASS), { recursive: true });
  await writeFile(path.join(profile.cacheHome, APP_CLASS, 'content-rules'), '');
  const tmp = path.join(profile.root, 'tmp');
  await mkdir(tmp);
  const { host } = await probedHost(t, {
    profile, env: { TMPDIR: tmp, VIMORA_TEST_EARLY_SCRIPT: earlyLoad(remote.base) },
  });
  await host.whenLoaded(1);
  assert.match(await tryTheNetwork(host, remote.base), new RegExp(`^200 \\d+ ${NOTHING_LEFT}$`));
  assert.deepEqual(remote.hits, []);
  const folders = (await readdir(tmp)).filter((name) => name.startsWith('aroven-vimora-rules-'));
  assert.equal(folders.length, 1);
  assert.equal((await stat(path.join(tmp, folders[0]))).mode & 0o777, 0o700);
  assert.doesNotMatch(host.stderr(), /load rules/);
  await closeFromPage(host);
  assert.deepEqual(await host.exited, { code: 0, signal: null });
  assert.deepEqual((await readdir(tmp)).filter((name) => name.startsWith('aroven-vimora-')), [], 'the temporary folder is removed');
});

test('when the rules can be compiled nowhere, nothing loads: a message, then 101 and one line', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  await mkdir(path.join(profile.cacheHome, APP_CLASS), { recursive: true });
  await writeFile(path.join(profile.cacheHome, APP_CLASS, 'content-rules'), '');
  const file = path.join(profile.root, 'a-file');
  await writeFile(file, '');
  const { host } = await probedHost(t, { profile, env: { TMPDIR: file } });
  const lines = await endsWithMessage(host, /^aroven-vimora: .*load rules not compiled/);
  assert.equal(lines.length, 1, host.stderr());
  assert.equal((await host.events()).filter((l) => l.startsWith('load-finished')).length, 0, 'no document was loaded');
});

// A profile or cache folder that cannot hold anything: every save would look fine and be lost.
// Modes stop no write by root, so the folders that refuse a write are a file system that does
// (mounted where the tests run as root) or an injected failure (everywhere).
const inject = (folder, by) => ({ VIMORA_TEST_UNWRITABLE_FOLDER: folder, VIMORA_TEST_UNWRITABLE_BY: by });
const profileFolder = (profile) => path.join(profile.dataHome, APP_CLASS);
// A small file system mounted over the profile's data folder, with the program's folder made in it.
async function mountedProfileFolder(t, profile) {
  if (process.getuid() !== 0) return null;
  try {
    await run('mount', ['-t', 'tmpfs', '-o', 'size=1m,mode=0700', 'tmpfs', profile.dataHome]);
  } catch (e) { return null; }
  teardown(t, () => run('umount', ['-l', profile.dataHome]));
  await mkdir(profileFolder(profile), { mode: 0o700 });
  return profileFolder(profile);
}
for (const [what, make] of [
  ['a profile folder that is a file', async (profile) => { await writeFile(path.join(profile.dataHome, APP_CLASS), 'x'); return path.join(profile.dataHome, APP_CLASS); }],
  ['a cache folder under a file', async (profile) => {
    const file = path.join(profile.root, 'cache-is-a-file');
    await writeFile(file, '');
    return { env: { XDG_CACHE_HOME: file }, folder: path.join(file, APP_CLASS) };
  }],
  ['a profile folder that cannot be made private', async (profile) => {
    const folder = profileFolder(profile);
    await mkdir(folder, { recursive: true, mode: 0o755 });
    await chmod(folder, 0o755);
    return { faults: inject(folder, 'chmod'), folder, reason: 'cannot make it private (Operation not permitted)' };
  }],
  ['a profile folder where no file can be made', async (profile) => {
    const folder = profileFolder(profile);
    return { faults: inject(folder, 'create'), folder, reason: 'cannot write in it (Read-only file system)' };
  }],
  ['a cache folder where nothing can be written', async (profile) => {
    const folder = path.join(profile.cacheHome, APP_CLASS);
    return { faults: inject(folder, 'write'), folder, reason: 'cannot write in it (No space left on device)' };
  }],
  ['a profile folder on a read-only file system', async (profile, t) => {
    const folder = await mountedProfileFolder(t, profile);
    if (!folder) return { skip: 'mounting a file system needs root' };
    await run('mount', ['-o', 'remount,ro', profile.dataHome]);
    return { folder, reason: 'cannot write in it (Read-only file system)' };
  }],
  ['a profile folder on a full file system', async (profile, t) => {
    const folder = await mountedProfileFolder(t, profile);
    if (!folder) return { skip: 'mounting a file system needs root' };
    await writeFile(path.join(profile.dataHome, 'filler'), Buffer.alloc(2 << 20)).catch((e) => { if (e.code !== 'ENOSPC') throw e; });
    return { folder, reason: 'cannot write in it (No space left on device)' };
  }],
]) {
  test(`${what}: a message naming it, 101 and one line, and no page ever runs`, async (t) => {
    const profile = await makeProfile();
    teardown(t, () => profile.remove());
    const made = await make(profile, t);
    const { env = {}, faults = null, folder = made, reason = '', skip } = typeof made === 'string' ? {} : made;
    if (skip) { t.skip(skip); return; }
    const { host } = await probedHost(t, { profile, env, faults });
    const quoted = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const lines = await endsWithMessage(host, new RegExp(`^aroven-vimora: .*${quoted(folder)}.*${quoted(reason)}`));
    assert.equal(lines.length, 1, host.stderr());
    assert.equal((await host.events()).filter((l) => l.startsWith('load-')).length, 0, 'no document was asked for');
    if (typeof made === 'string') assert.equal((await stat(made)).mode & 0o777, 0o644, 'the file is left as it was');
  });
}

// What a screen reader reads of the message: read on the accessibility bus, with the toolkit's
// bridge to it on (the other tests turn it off).
test('the failure message reads out, in Chinese, the product, the folder and its one button', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const folder = path.join(profile.dataHome, APP_CLASS);
  await writeFile(folder, 'x');
  const { env, extra } = await onTheAccessibilityBus(t, display, profile);
  const { host } = await probedHost(t, { profile, env: extra });
  const { stdout } = await run('/usr/bin/python3', [path.join(here, 'support/atspi-probe.py'), 'dialog', String(host.pid)],
    { env, timeout: 60000 });
  const message = JSON.parse(stdout);
  const chinese = /[\u4e00-\u9fff]/;
  assert.equal(message.role, 'alert', stdout);
  assert.equal(message.labels.length, 2, stdout);
  assert.ok(message.labels[0].startsWith('Aroven Vimora ') && chinese.test(message.labels[0]), stdout);
  assert.ok(message.labels[1].endsWith(folder) && chinese.test(message.labels[1]), stdout);
  assert.deepEqual(message.buttons, ['关闭']);
  await dismissMessage();
  assert.deepEqual(await host.exited, { code: 101, signal: null });
});

// ---- The engine's menus, downloads, print and full screen ----------------------------------------

// The centre of an element, in window coordinates.
const centreOf = (host, css) => host.run((sel) => {
  const r = document.querySelector(sel).getBoundingClientRect();
  return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
}, css);

test('a right click offers editing in a field, Copy over a selection, and nothing elsewhere', async (t) => {
  const { host } = await probedHost(t);
  await host.whenLoaded(1);
  const windowId = await findWindow(display, { pid: host.pid, host });
  const rightClick = async ([x, y]) => {
    const before = (await host.events()).length;
    await xdotool(display, 'mousemove', '--window', windowId, x, y, 'click', '3');
    // The engine offers a menu for every right click; the line after it tells what is shown.
    await waitFor(async () => (await host.events()).slice(before).some((l) => l.startsWith('context-menu offered')),
      { what: 'the right click to reach the view' });
    // "shown" is written in the same emission as "offered", and a script answered after it has run on
    // the main loop after that emission.
    await host.run(() => null);
    const lines = (await host.events()).slice(before);
    const shown = lines.find((l) => l.startsWith('context-menu shown'));
    return { offered: lines.find((l) => l.startsWith('context-menu offered')).split(' ')[2] ?? '', shown: shown ? shown.split(' ')[2] ?? '' : null };
  };

  await host.run(() => navTo('sos'));
  const field = await rightClick(await centreOf(host, '#emergencyContact'));
  const editing = field.shown.split(',');
  // Input methods join them where an input method framework is running; not under Xvfb.
  for (const action of ['cut', 'copy', 'paste', 'select-all']) assert.ok(editing.includes(action), `${action} in ${field.shown}`);
  assert.ok(editing.every((a) => ['cut', 'copy', 'paste', 'paste-as-plain-text', 'delete', 'select-all', 'input-methods',
    'unicode', 'insert-emoji', 'separator'].includes(a)), field.shown);
  assert.notEqual(editing[0], 'separator');
  assert.notEqual(editing.at(-1), 'separator');

  // The page keeps its own text unselectable; selectable text, as any page may have, selected by
  // a drag of the pointer.
  const [left, right, middle] = await host.run(() => {
    const p = Object.assign(document.createElement('p'), { id: 'selectable', textContent: 'selectable text' });
    p.style.cssText = 'position:fixed;left:400px;top:200px;z-index:9999;font-size:40px;user-select:text;-webkit-user-select:text';
    document.body.append(p);
    const r = p.firstChild.parentElement.getBoundingClientRect();
    const y = Math.round(r.y + r.height / 2);
    return [[Math.round(r.x + 2), y], [Math.round(r.right - 2), y], [Math.round(r.x + r.width / 2), y]];
  });
  await xdotool(display, 'mousemove', '--window', windowId, ...left, 'mousedown', '1');
  for (const [x, y] of [middle, right]) {
    await sleep(150);
    await xdotool(display, 'mousemove', '--window', windowId, x, y);
  }
  await sleep(150);
  await xdotool(display, 'mouseup', '1');
  assert.equal(await host.run(() => String(getSelection())), 'selectable text');
  const selectedAt = middle;
  const selected = await rightClick(selectedAt);
  assert.equal(selected.shown, 'copy', JSON.stringify(selected));

  await host.run(() => {
    getSelection().removeAllRanges();
    document.getElementById('selectable').remove();
    // A link as the page's own "立即测试", where it cannot be hidden by a page change.
    const a = Object.assign(document.createElement('a'), { id: 'link', href: '#', textContent: 'link' });
    a.style.cssText = 'position:fixed;left:400px;top:200px;z-index:9999;font-size:40px';
    document.body.append(a);
  });
  const link = await rightClick(await centreOf(host, '#link'));
  await host.run(() => document.getElementById('link').remove());
  assert.match(link.offered, /open-link/, 'the engine offered its link actions');
  assert.equal(link.shown, null, 'no menu over a link');
  const empty = await rightClick(await centreOf(host, '#page-dashboard'));
  assert.match(empty.offered, /reload/);
  assert.equal(empty.shown, null, 'no menu over the page');

  // The menu was refused, not the clicks: the page still works and the window is still there.
  assert.equal(await host.run(() => location.href), 'vimora://app/app.html');
  assert.equal(await countWindows(display), 1);
});

test('the page cannot start a download, print or go full screen', async (t) => {
  const { host, profile } = await probedHost(t);
  await host.whenLoaded(1);
  const windowId = await findWindow(display, { pid: host.pid, host });
  // A link with the download attribute, as any page could write, clicked by a real pointer.
  const [x, y] = await host.run(() => {
    const a = Object.assign(document.createElement('a'), { href: '/index.html', download: 'saved.html', textContent: 'download', id: 'dl' });
    a.style.cssText = 'position:fixed;left:300px;top:300px;z-index:9999;font-size:40px';
    document.body.append(a);
    const r = a.getBoundingClientRect();
    return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
  });
  await xdotool(display, 'mousemove', '--window', windowId, x, y, 'click', '1');
  // The engine starts the download; the program cancels it before anything is written.
  await host.waitForEvent(/^download-started vimora:\/\/app\/index\.html$/);
  assert.match(await host.waitForEvent(/^download-(finished|failed)/), /^download-failed .*cancel/i);
  const files = await run('find', [profile.root, '-type', 'f', '-name', '*saved*']).then(({ stdout }) => stdout.split('\n').filter(Boolean));
  assert.deepEqual(files, [], 'nothing was saved');

  await host.run(() => {
    document.getElementById('dl').remove();
    window.__fullscreen = [];
    document.addEventListener('fullscreenchange', () => window.__fullscreen.push('change'));
    document.addEventListener('fullscreenerror', () => window.__fullscreen.push('error'));
    document.addEventListener('click', () => {
      // With full screen off the engine leaves the call out altogether.
      if (typeof document.documentElement.requestFullscreen !== 'function') { window.__fullscreen.push('unavailable'); return; }
      document.documentElement.requestFullscreen().then(() => window.__fullscreen.push('entered'),
        (e) => window.__fullscreen.push(`refused ${e.name}`));
    }, { once: true });
  });
  await xdotool(display, 'mousemove', '--window', windowId, 600, 600, 'click', '1');
  // The request's own answer: its promise settles once the engine and the program have decided.
  await waitFor(() => host.run(() => window.__fullscreen.some((o) => /^(entered|refused|unavailable)/.test(o))),
    { timeout: 5000, what: 'the full-screen answer' });
  const fullscreen = await host.run(() => ({ outcome: window.__fullscreen, element: document.fullscreenElement?.tagName ?? null }));
  assert.equal(fullscreen.element, null, JSON.stringify(fullscreen));
  assert.ok(!fullscreen.outcome.includes('entered'), JSON.stringify(fullscreen));
  assert.doesNotMatch(await xprop(display, windowId, '_NET_WM_STATE').catch(() => ''), /FULLSCREEN/);

  await host.run(() => { setTimeout(() => window.print(), 0); });
  await host.waitForEvent(/^print offered$/);
  // The program's answer comes in the same emission as the request; a script answered after it has
  // run on the main loop after that emission.
  assert.equal(await host.run(() => location.href), 'vimora://app/app.html', 'the page still answers');
  assert.ok(!(await host.events()).includes('print shown'), 'the engine was let on to its print dialog');
  assert.equal(await countWindows(display), 1, 'no print dialog');
});

// ---- Failure paths ------------------------------------------------------------------------------

// The signals a process blocks, from /proc.
async function blockedSignals(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  return BigInt(`0x${/^SigBlk:\s*([0-9a-f]+)/m.exec(status)[1]}`);
}
const bit = (signal) => 1n << BigInt(os.constants.signals[signal] - 1);

// A hung or orphaned helper must still end on SIGTERM, as a service manager or a logout sends it;
// the host takes its signals without blocking them, and still closes in order.
test('the engine\'s helpers start with no ending signal blocked, and SIGTERM to the host closes in order with the last save', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  let { host } = await probedHost(t, { profile });
  await host.whenLoaded(1);
  assert.equal(await saveContact(host, '13900139000'), '13900139000');
  const { web, network } = await helpersOf(host.pid);
  assert.equal(web.length + network.length, 2);
  for (const pid of [...web, ...network]) {
    for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP'])
      assert.equal(await blockedSignals(pid) & bit(signal), 0n, `${signal} blocked in helper ${pid}`);
  }
  host.kill('SIGTERM');
  const status = await Promise.race([host.exited, sleep(15000).then(() => 'still running 15 s after SIGTERM')]);
  assert.deepEqual(status, { code: 0, signal: null });
  ({ host } = await probedHost(t, { profile }));
  await host.whenLoaded(1);
  assert.equal(await shownContact(host), '✅ 13900139000');
});

// Helpers that cannot be held cannot be seen to end: the close waits out their whole bound, then
// says it cannot confirm the save.
test('helpers that cannot be held: the close waits out its bound, then a message and a non-zero status, not an abort', async (t) => {
  const { host } = await probedHost(t, { faults: { VIMORA_TEST_FAIL_PROC_LISTING: '1' } });
  await host.whenLoaded(1);
  const closedAt = Date.now();
  await closeFromPage(host);
  const lines = await endsWithMessage(host, /^aroven-vimora: .*helpers.*Input\/output error/);
  assert.ok(Date.now() - closedAt >= 10000, 'the wait lasted its bound');
  assert.equal(lines.length, 2, host.stderr());
  assert.match(lines[0], /cannot hold the engine's helpers .*; waiting 10 s for them instead/);
});

test('the inspector variables are gone from the environment before the first thread starts', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const log = path.join(profile.root, 'environment.log');
  const { host } = await probedHost(t, {
    profile,
    faults: { VIMORA_TEST_ENVIRONMENT_LOG: log },
    env: { WEBKIT_INSPECTOR_HTTP_SERVER: '127.0.0.1:47125', WEBKIT_INSPECTOR_SERVER: '127.0.0.1:47126' },
  });
  await host.whenLoaded(1);
  const lines = (await readFile(log, 'utf8')).split('\n').filter((line) => line.startsWith(`${host.pid} `));
  assert.deepEqual(lines, [`${host.pid} first thread: WEBKIT_INSPECTOR_SERVER unset, WEBKIT_INSPECTOR_HTTP_SERVER unset`]);
  const { web } = await helpersOf(host.pid);
  assert.doesNotMatch(await readFile(`/proc/${web[0]}/environ`, 'latin1'), /WEBKIT_INSPECTOR/, 'nor do the helpers inherit them');
});

// A group-wide signal also ends the helpers (they block none), so what is kept is what the engine
// has committed: within a second of the save (tests/host/durability.test.mjs).
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  test(`${signal} to the whole process group closes in order: exit 0 and a save a second old kept`, async (t) => {
    const profile = await makeProfile();
    teardown(t, () => profile.remove());
    let { host } = await probedHost(t, { profile });
    await host.whenLoaded(1);
    const contact = `1${String(Math.floor(Math.random() * 1e10)).padStart(10, '0')}`;
    assert.equal(await saveContact(host, contact), contact);
    await sleep(1000);
    host.killGroup(signal);
    assert.deepEqual(await host.exited, { code: 0, signal: null });
    ({ host } = await probedHost(t, { profile }));
    await host.whenLoaded(1);
    assert.equal(await shownContact(host), `✅ ${contact}`);
  });
}

// The network helper is held back (SIGSTOP), so the close is still under way when a second launch
// hands over to this process: briefly, or past the bound of the wait for the helpers. Either way no
// second engine may start beside the held one. Held briefly, the reopened page shows the last save;
// held past the bound, the helper is ended and the relaunch is answered with a message.
for (const { held, pastTheBound } of [{ held: 'briefly', pastTheBound: false }, { held: 'past the bound of the wait', pastTheBound: true }]) {
  test(`a launch during the close, with the network helper held ${held}: one engine at a time, and the last save`, async (t) => {
    const profile = await makeProfile();
    teardown(t, () => profile.remove());
    const bus = await startSessionBus(profile);
    teardown(t, () => bus.stop());
    const { host } = await probedHost(t, { profile, env: bus.env });
    await host.whenLoaded(1);
    const contact = `1${String(Math.floor(Math.random() * 1e10)).padStart(10, '0')}`;
    assert.equal(await saveContact(host, contact), contact);

    const { network } = await helpersOf(host.pid);
    assert.equal(network.length, 1);
    let most = 0;
    let watching = true;
    const watch = (async () => {
      while (watching) {
        most = Math.max(most, (await helpersOf(host.pid)).network.length);
        await sleep(15);
      }
    })();
    teardown(t, () => { watching = false; return watch; });
    process.kill(network[0], 'SIGSTOP');
    teardown(t, () => { try { process.kill(network[0], 'SIGCONT'); } catch { /* gone */ } });
    await closeFromPage(host);
    await waitFor(async () => (await countWindows(display)) === 0, { what: 'the window to close' });
    assert.equal(host.hasExited(), false, 'the close waits for the helpers');

    const second = launchHost({ display, profile, env: bus.env });
    teardown(t, async () => { second.killGroup(); await second.exited; });
    const secondStatus = await Promise.race([second.exited, sleep(15000).then(() => 'still running')]);
    assert.deepEqual(secondStatus, { code: 0, signal: null }, 'the second launch handed over to the first');
    assert.equal(await countWindows(display), 0, 'no window while the old helper lives');
    if (pastTheBound) {
      // Past the bound the held helper is taken as hung and ended; only once it has gone does the
      // message that a save may be lost answer the relaunch.
      await endsWithMessage(host, /helpers were still running 10 s after the window closed and were ended/);
      watching = false;
      await watch;
      assert.equal(most, 1, 'two network helpers of the app were running at once');
      return;
    }
    process.kill(network[0], 'SIGCONT');

    await host.whenLoaded(2);
    assert.equal(await shownContact(host), `✅ ${contact}`);
    watching = false;
    await watch;
    assert.equal(most, 1, 'two network helpers of the app were running at once');
    await closeFromPage(host);
    assert.deepEqual(await host.exited, { code: 0, signal: null });
  });
}

// ---- Inputs ---------------------------------------------------------------------------------------

async function dropOn(host, x, y, data, type) {
  const windowId = await findWindow(display, { pid: host.pid, host });
  return dropOnWindow({ display, windowId, page: host.run }, x, y, data, type);
}

test('a dropped javascript: address runs nothing, and dropped text is only text', async (t) => {
  const { host } = await probedHost(t);
  await host.whenLoaded(1);
  await host.run(() => {
    window.__marker = 'kept';
    window.__ran = 0;
    navTo('chat');
  });
  const state = () => host.run(() => `${location.href} ${window.__marker} ran:${window.__ran}`);
  const script = 'javascript:window.__ran=1;document.title="replaced";void 0';
  for (const type of [undefined, 'text/plain']) {
    assert.match(await dropOn(host, 550, 400, script, type), /finished=/);
    assert.equal(await state(), 'vimora://app/app.html kept ran:0', `a javascript: address as ${type ?? 'text/uri-list'}`);
  }
  assert.equal(await host.run(() => document.title), 'Aroven · Vimora');

  // Text with markup dropped on the page and on the chat field: at most the field's literal text,
  // never an element, and nothing runs. (The engine refuses a text/plain drop on the field here.)
  const markup = '<img src=x onerror="window.__ran=2">';
  // The page's entrance animation has ended: only the endless decorations still run.
  await waitFor(() => host.run(() => document.getAnimations().every((a) => a.effect.getTiming().iterations === Infinity)),
    { what: 'the page\'s entrance animation to end' });
  await dropOn(host, 900, 150, markup, 'text/plain');
  const [x, y] = await centreOf(host, '#chatInput');
  await dropOn(host, x, y, markup, 'text/plain');
  assert.equal(await state(), 'vimora://app/app.html kept ran:0');
  assert.ok(['', markup].includes(await host.run(() => document.getElementById('chatInput').value)));
  assert.equal(await host.run(() => document.querySelectorAll('img[src="x"]').length), 0);
});

// ---- The profile's modes -------------------------------------------------------------------------

const modeOf = async (dir) => (await stat(dir)).mode & 0o777;

test('the profile and cache folders are the user\'s alone: new under umask 022, and tightened when they exist', async (t) => {
  const umasked = path.join(scratch, 'umask-022');
  requireBuilt(releaseBin);
  await writeFile(umasked, `#!/bin/sh\numask 022\nexec '${releaseBin}'\n`);
  await chmod(umasked, 0o755);
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const dataDir = path.join(profile.dataHome, APP_CLASS);
  const cacheDir = path.join(profile.cacheHome, APP_CLASS);

  let { host } = await probedHost(t, { profile, bin: umasked });
  await host.whenLoaded(1);
  assert.equal(await saveContact(host, '13700137000'), '13700137000');
  await closeFromPage(host);
  assert.deepEqual(await host.exited, { code: 0, signal: null });
  assert.equal((await modeOf(dataDir)).toString(8), '700');
  assert.equal((await modeOf(cacheDir)).toString(8), '700');

  // A profile that an earlier version left open to every local account.
  await chmod(dataDir, 0o755);
  await chmod(cacheDir, 0o755);
  ({ host } = await probedHost(t, { profile, bin: umasked }));
  await host.whenLoaded(1);
  assert.equal((await modeOf(dataDir)).toString(8), '700');
  assert.equal((await modeOf(cacheDir)).toString(8), '700');
  assert.equal(await shownContact(host), '✅ 13700137000', 'the saved setting is still there');
});
