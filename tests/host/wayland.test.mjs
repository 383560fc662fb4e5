// The release build in a Wayland session: Debian's weston, headless, one compositor for the file.
// GTK draws the window's decorations there itself, with a shadow margin around them, and the
// compositor places the window (Wayland gives a client no say in its position). The headless
// compositor has no seat: no keyboard or pointer exists, so inputs go through GTK inside the
// program (support/view-probe-module.c); GTK's criticals about the missing seat, and its warning
// that such an input holds no device, are the only lines tolerated on standard error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeProfile, programLines, teardown } from './lib/harness.mjs';
import { seatCriticals, startWeston } from './lib/sessions.mjs';
import { launchProbed, probeInputWarnings } from './support/probe.mjs';
import { endsWithin, openModeList, watchFirstFrames } from './support/desktop.mjs';

const TITLE = 'Aroven · Vimora — 年轻人猝死预防助手';
const APP_ID = 'com.corvane.vimora';
// The ending signal must end the program well before a session gives up on it.
const END_WITHIN_MS = 5000;

let weston;
before(async () => { weston = await startWeston({ width: 1600, height: 1000 }); });
after(() => weston?.stop());

async function launch(t) {
  const profile = await makeProfile();
  const host = await launchProbed({ display: weston, profile });
  teardown(t, async () => { host.killGroup(); await host.exited; await profile.remove(); });
  return host;
}

const ownWindow = async (host) => (await weston.toplevels()).find((v) => v.pid === host.pid);
const unexpectedLines = (host) => programLines(host.stderr())
  .filter((line) => !seatCriticals.test(line) && !probeInputWarnings.test(line));

test('the window: first frames in the page colour, nothing painted around it, its title and app id; SIGTERM ends with 0', async (t) => {
  let host;
  const frames = await watchFirstFrames({
    launch: async () => { host = await launch(t); return host; },
    shoot: (file) => weston.screenshot(file),
    // The part the window declares opaque is the window itself, title bar included; around it
    // lies its shadow margin.
    geometry: async (h) => {
      const view = await ownWindow(h);
      return view?.opaque ? { window: view.opaque, margin: 16 } : null;
    },
    scratch: weston.runtimeDir,
  });
  assert.ok(frames.painted, `the page painted (${frames.shots} pictures; host stderr: ${unexpectedLines(host).join('\n')})`);
  assert.deepEqual(frames.foreign, [], 'only the page background and surface before the page painted');
  assert.deepEqual(frames.outside, [], 'the page background painted outside the window');

  const view = await ownWindow(host);
  assert.equal(view.title, TITLE);
  assert.equal(view.appId, APP_ID);

  assert.deepEqual(await endsWithin(host, 'SIGTERM', END_WITHIN_MS), { code: 0, signal: null });
  assert.deepEqual(unexpectedLines(host), []);
});

test('keys reach the page: Escape closes the window and the program ends with 0', async (t) => {
  const host = await launch(t);
  await host.whenLoaded(1);
  // A key the page types into its field shows that keys reach it, not only Escape's handler.
  await host.run(() => { navTo('chat'); document.getElementById('chatInput').focus(); });
  await host.input('key x');
  assert.equal(await host.run(() => document.getElementById('chatInput').value), 'x');
  await host.input('key Escape');
  assert.deepEqual(await Promise.race([host.exited, new Promise((r) => setTimeout(() => r('still running'), 20000))]),
    { code: 0, signal: null });
  assert.equal((await weston.toplevels()).some((v) => v.pid === host.pid), false);
  assert.deepEqual(unexpectedLines(host), []);
});

test(`SIGTERM while the mode list is open ends the program with 0 within ${END_WITHIN_MS / 1000} s`, async (t) => {
  const host = await launch(t);
  await host.whenLoaded(1);
  await openModeList(host);
  assert.deepEqual(await endsWithin(host, 'SIGTERM', END_WITHIN_MS), { code: 0, signal: null });
  assert.deepEqual(unexpectedLines(host), []);
});
