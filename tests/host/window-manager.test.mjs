// The release build on X11 under a real window manager: GNOME's mutter on an Xvfb display, with a
// session bus of its own, one for the file. The window manager decorates the window (a title bar
// of its own around it), places and focuses it, and keys and clicks come through the X server as a
// person's do.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import {
  APP_CLASS, findWindow, makeProfile, programLines, screenshotDisplay, startDisplay, teardown,
  waitFor, windowGeometry, xdotool, xprop,
} from './lib/harness.mjs';
import { startWindowManager } from './lib/sessions.mjs';
import { launchProbed } from './support/probe.mjs';
import { clickOnScreen, endsWithin, openModeList, watchFirstFrames } from './support/desktop.mjs';

const TITLE = 'Aroven · Vimora — 年轻人猝死预防助手';
const END_WITHIN_MS = 5000;

let display, windowManager, scratch;
before(async () => {
  display = await startDisplay({ width: 1600, height: 1000 });
  windowManager = await startWindowManager(display);
  scratch = await mkdtemp(path.join(os.tmpdir(), 'vimora-wm-'));
});
after(async () => {
  await windowManager?.stop();
  await display?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

async function launch(t) {
  const profile = await makeProfile();
  const host = await launchProbed({ display, profile });
  teardown(t, async () => { host.killGroup(); await host.exited; await profile.remove(); });
  return host;
}

const stderrLines = (host) => programLines(host.stderr());

test('the window: first frames in the page colour, nothing painted around it, decorated, titled and classed; SIGTERM ends with 0', async (t) => {
  let host;
  const frames = await watchFirstFrames({
    launch: async () => { host = await launch(t); return host; },
    shoot: (file) => screenshotDisplay(display, file),
    geometry: async (h) => {
      const id = (await xdotool(display, 'search', '--onlyvisible', '--pid', h.pid, '--classname', APP_CLASS)
        .catch(() => '')).split('\n').find(Boolean);
      if (!id) return null;
      const { x, y, width, height } = await windowGeometry(display, id);
      return { window: { x, y, right: x + width, bottom: y + height }, margin: 16 };
    },
    scratch,
  });
  assert.ok(frames.painted, `the page painted (${frames.shots} pictures; host stderr: ${host.stderr()})`);
  assert.deepEqual(frames.foreign, [], 'only the page background and surface before the page painted');
  assert.deepEqual(frames.outside, [], 'the page background painted outside the window');

  const windowId = await findWindow(display, { pid: host.pid, host });
  assert.match(await xprop(display, windowId, '_NET_WM_NAME'), new RegExp(`= "${TITLE}"`));
  assert.match(await xprop(display, windowId, 'WM_CLASS'), new RegExp(`= "${APP_CLASS}", "${APP_CLASS}"`));
  // The window manager's own title bar above the window: left, right, top, bottom.
  const extents = /= (\d+), (\d+), (\d+), (\d+)/.exec(await xprop(display, windowId, '_NET_FRAME_EXTENTS'));
  assert.ok(extents && Number(extents[3]) > 0, 'the window manager decorates the window');

  assert.deepEqual(await endsWithin(host, 'SIGTERM', END_WITHIN_MS), { code: 0, signal: null });
  assert.deepEqual(stderrLines(host), []);
});

test('keys typed on the keyboard reach the page; Escape closes the window and the program ends with 0', async (t) => {
  const host = await launch(t);
  await host.whenLoaded(1);
  const windowId = await findWindow(display, { pid: host.pid, host });
  await xdotool(display, 'windowactivate', '--sync', windowId);
  await host.run(() => { navTo('chat'); document.getElementById('chatInput').focus(); });
  await xdotool(display, 'key', 'x');
  await waitFor(() => host.run(() => document.getElementById('chatInput').value === 'x'),
    { timeout: 10000, what: 'the typed key in the page' });
  await xdotool(display, 'key', 'Escape');
  assert.deepEqual(await Promise.race([host.exited, new Promise((r) => setTimeout(() => r('still running'), 20000))]),
    { code: 0, signal: null });
  assert.deepEqual(stderrLines(host), []);
});

test(`SIGTERM while the mode list is open ends the program with 0 within ${END_WITHIN_MS / 1000} s`, async (t) => {
  const host = await launch(t);
  await host.whenLoaded(1);
  const windowId = await findWindow(display, { pid: host.pid, host });
  await xdotool(display, 'windowactivate', '--sync', windowId);
  await openModeList(host, clickOnScreen(display, windowId));
  assert.deepEqual(await endsWithin(host, 'SIGTERM', END_WITHIN_MS), { code: 0, signal: null });
  assert.deepEqual(stderrLines(host), []);
});
