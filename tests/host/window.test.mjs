// The release binary as a user meets it: its window, its exit statuses, one instance at a time.
// Unless a test starts a bus of its own, every host here runs with no reachable session bus
// (see makeProfile), so these tests also show that it starts normally without one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import {
  APP_CLASS, closeWithEscape, countWindows, findWindow, launchHost, makeProfile, programLines,
  sleep, startDisplay, startSessionBus, teardown, waitFor, windowGeometry, xdotool, xprop,
} from './lib/harness.mjs';
import { buildHelper, launchProbed } from './support/probe.mjs';
import { clickOnScreen, endsWithin, openModeList } from './support/desktop.mjs';

const run = promisify(execFile);

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const TITLE = 'Aroven · Vimora — 年轻人猝死预防助手';
let display;
before(async () => { display = await startDisplay({ width: 1600, height: 1000 }); });
after(() => display?.stop());

async function withHost(t, options = {}) {
  const profile = await makeProfile();
  const host = launchHost({ display, profile, ...options });
  teardown(t, async () => { host.killGroup(); await host.exited; await profile.remove(); });
  const windowId = await findWindow(display, { pid: host.pid, host });
  return { host, profile, windowId };
}

test('the window is titled, sized, centred, limited in size, with the icon and class', async (t) => {
  const { windowId } = await withHost(t);
  assert.match(await xprop(display, windowId, '_NET_WM_NAME'), new RegExp(`= "${TITLE}"`));
  assert.match(await xprop(display, windowId, 'WM_CLASS'), new RegExp(`= "${APP_CLASS}", "${APP_CLASS}"`));

  const geometry = await windowGeometry(display, windowId);
  assert.deepEqual(geometry, { x: (1600 - 1100) / 2, y: (1000 - 720) / 2, width: 1100, height: 720 });

  assert.match(await xprop(display, windowId, 'WM_NORMAL_HINTS'), /minimum size: 800 by 550/);
  await xdotool(display, 'windowsize', '--sync', windowId, 400, 300).catch(() => {});
  await waitFor(async () => (await windowGeometry(display, windowId)).width === 800, { timeout: 5000, what: 'the minimum size' });
  assert.deepEqual(await windowGeometry(display, windowId).then(({ width, height }) => ({ width, height })), { width: 800, height: 550 });
  await xdotool(display, 'windowsize', '--sync', windowId, 1300, 860).catch(() => {});
  await waitFor(async () => (await windowGeometry(display, windowId)).width === 1300, { timeout: 5000, what: 'a larger size' });
  assert.equal((await windowGeometry(display, windowId)).height, 860);

  // _NET_WM_ICON: width, height, then one ARGB value per pixel of icons/16x16.rgba.
  const rgba = await readFile(path.join(repo, 'icons/16x16.rgba'));
  const expected = [16, 16];
  for (let i = 0; i < rgba.length; i += 4) {
    expected.push(((rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]) >>> 0);
  }
  const icon = (await xprop(display, windowId, '-notype', '32c', '_NET_WM_ICON')).split('=')[1];
  assert.deepEqual(icon.split(',').map((n) => Number(n.trim())), expected);
});

test('Escape in the page closes the window and the process exits with 0', async (t) => {
  const { host, windowId } = await withHost(t);
  const status = await closeWithEscape(display, host, windowId);
  assert.deepEqual(status, { code: 0, signal: null });
  assert.equal(await countWindows(display), 0);
});

// The window's own close control: a window manager sends the window WM_DELETE_WINDOW when it is
// pressed (and only to a window that lists that protocol). wm-close.c sends it as one would.
test('the window manager\'s close request closes the window and the process exits with 0', async (t) => {
  const wmClose = await buildHelper('wm-close');
  const { host, windowId } = await withHost(t);
  assert.match(await xprop(display, windowId, 'WM_PROTOCOLS'), /WM_DELETE_WINDOW/);
  await run(wmClose, [windowId], { env: { ...process.env, ...display.env } });
  const status = await Promise.race([host.exited, sleep(15000).then(() => 'still running 15 s after the close request')]);
  assert.deepEqual(status, { code: 0, signal: null });
  assert.equal(await countWindows(display), 0);
});

test('without a display the host exits with 101 and one line on standard error', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const host = launchHost({ display: null, profile });
  const status = await host.exited;
  assert.deepEqual(status, { code: 101, signal: null });
  const lines = host.stderr().split('\n').filter((line) => line.trim() !== '');
  assert.equal(lines.length, 1, host.stderr());
  assert.match(lines[0], /display/);
});

test('a second launch presents the running window and ends', async (t) => {
  const profile = await makeProfile();
  const bus = await startSessionBus(profile);
  const env = bus.env;
  const first = launchHost({ display, profile, env });
  teardown(t, async () => {
    first.killGroup();
    await first.exited;
    await bus.stop();
    await profile.remove();
  });
  const windowId = await findWindow(display, { pid: first.pid, host: first });
  const focused = () => xdotool(display, 'getwindowfocus').then((out) => out.trim(), () => 'none');
  assert.notEqual(await focused(), String(windowId), 'nothing has focused the window yet');

  const second = launchHost({ display, profile, env });
  assert.deepEqual(await second.exited, { code: 0, signal: null });
  assert.equal(await countWindows(display), 1);
  // The first instance is told to present its window and does so in its own time: the second one
  // may have ended before.
  await waitFor(async () => (await focused()) === String(windowId), { timeout: 10000, what: 'the window to take the focus' });

  const status = await closeWithEscape(display, first, windowId);
  assert.equal(status.code, 0);
});

// An ending signal is an order, not a request a popup can refuse: the session's end must not wait
// on this program, whatever holds the pointer.
const POPUPS = [
  ['the mode list', (host, click) => openModeList(host, click)],
  ['a field\'s context menu', async (host, click) => {
    await host.run(() => navTo('chat'));
    const [x, y] = await host.run(() => {
      const box = document.getElementById('chatInput').getBoundingClientRect();
      return [box.x + box.width / 2, box.y + box.height / 2];
    });
    await click(x, y, 3);
    await waitFor(async () => (await host.input('state')).grab, { timeout: 10000, what: 'the menu to hold the grab' });
  }],
];
for (const [popup, open] of POPUPS) {
  test(`SIGTERM while ${popup} is open ends the program with 0 within 5 s`, async (t) => {
    const profile = await makeProfile();
    // The probe module lets the program's context menu show, so that it holds the grab.
    const host = await launchProbed({ display, profile, env: { VIMORA_TEST_SHOW_MENUS: '1' } });
    teardown(t, async () => { host.killGroup(); await host.exited; await profile.remove(); });
    await host.whenLoaded(1);
    await open(host, clickOnScreen(display, await findWindow(display, { pid: host.pid, host })));
    assert.deepEqual(await endsWithin(host, 'SIGTERM', 5000), { code: 0, signal: null });
    assert.deepEqual(programLines(host.stderr()), []);
  });
}
