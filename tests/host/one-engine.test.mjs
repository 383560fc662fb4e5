// One profile, one engine: a second launch without a session bus, a network helper that hangs while
// the window closes, and a profile whose file system fills while the program runs. (The signal mask
// the helpers start with: edges.test.mjs.) Everything here runs the release build, with no session bus unless a test
// starts one; the network helpers of every process of a test are counted while it runs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import {
  APP_CLASS, countWindows, launchHost, makeProfile, sleep, startDisplay, teardown, waitFor, xdotool,
} from './lib/harness.mjs';
import { helpersOf, launchProbed, saveContact, shownContact } from './support/probe.mjs';

const run = promisify(execFile);

let display;
before(async () => { display = await startDisplay({ width: 1600, height: 1000 }); });
after(async () => { await display?.stop(); });

// A probed release host on `profile`, gone at the end of the test.
async function probedHost(t, profile) {
  const host = await launchProbed({ display, profile });
  teardown(t, async () => { host.killGroup(); await host.exited; });
  return host;
}
const stderrLines = (host) => host.stderr().split('\n').filter((line) => line.startsWith('aroven-vimora'));
const dialogs = async () => (await xdotool(display, 'search', '--onlyvisible', '--name', '^Aroven Vimora$').catch(() => ''))
  .split('\n').filter(Boolean);

// The most network helpers seen at once among the children of the given processes and the helpers
// already known (which stay counted while they live, also once their parent has gone), sampled every
// 15 ms until stopped.
function countNetworkHelpers(pids, known = []) {
  let most = 0;
  let watching = true;
  const done = (async () => {
    while (watching) {
      const now = new Set();
      for (const pid of pids()) for (const helper of (await helpersOf(pid)).network) now.add(helper);
      for (const helper of known) if (!(await hasEnded(helper))) now.add(helper);
      most = Math.max(most, now.size);
      await sleep(15);
    }
  })();
  return { most: () => most, stop: async () => { watching = false; await done; return most; } };
}

// Ended, whether or not anyone has reaped it yet.
const hasEnded = async (pid) => {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
  return stat === null || /^[ZX]$/.test(stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3));
};

test('a second launch without a session bus: no second engine, the first goes on, the second says why', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const first = await probedHost(t, profile);
  await first.whenLoaded(1);
  const pids = [first.pid];
  const helpers = countNetworkHelpers(() => pids);
  teardown(t, () => helpers.stop());

  const second = launchHost({ display, profile });
  teardown(t, async () => { second.killGroup(); await second.exited; });
  pids.push(second.pid);
  // The second tells the person natively, then waits for them to read it.
  await waitFor(async () => (await dialogs()).length === 1 || helpers.most() > 1, { what: 'the second launch\'s message' });
  assert.equal(helpers.most(), 1, 'two network helpers on one profile');
  assert.equal(second.hasExited(), false, 'the message waits to be read');
  assert.equal((await helpersOf(second.pid)).network.length + (await helpersOf(second.pid)).web.length, 0);
  const dialog = (await dialogs())[0];
  await xdotool(display, 'windowfocus', '--sync', dialog);
  await xdotool(display, 'key', 'Return');
  assert.deepEqual(await second.exited, { code: 101, signal: null });
  assert.match(stderrLines(second).at(-1), /another process of this program is using the profile .*com\.corvane\.vimora/, second.stderr());

  // The first still runs its page, and still saves.
  assert.equal(first.hasExited(), false);
  assert.equal(await countWindows(display), 1);
  assert.equal(await saveContact(first, '13500135000'), '13500135000');
  assert.equal(await helpers.stop(), 1, 'two network helpers on one profile');
});

// The network helper is stopped (as a hung one would be) after its last save reached the disk, then
// the window closes. A launch after the old 3 s bound, while the first process still waits, finds the
// profile locked; the first ends the hung helper past its own bound and only then goes.
test('a hung network helper during the close, then a launch: never two engines, and the hung one is ended', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const first = await probedHost(t, profile);
  await first.whenLoaded(1);
  assert.equal(await saveContact(first, '13600136000'), '13600136000');
  await sleep(2000);  // written out by the helper (it writes within ~0.5–0.8 s of a save)
  const { network } = await helpersOf(first.pid);
  assert.equal(network.length, 1);
  const pids = [first.pid];
  const helpers = countNetworkHelpers(() => pids, network);
  teardown(t, () => helpers.stop());
  process.kill(network[0], 'SIGSTOP');
  teardown(t, () => { try { process.kill(network[0], 'SIGKILL'); } catch { /* gone */ } });
  const closedAt = Date.now();
  first.kill('SIGTERM');
  await waitFor(async () => (await countWindows(display)) === 0, { what: 'the window to close' });

  await sleep(Math.max(0, closedAt + 5000 - Date.now()));
  const firstWaited = !first.hasExited();
  const second = launchHost({ display, profile });
  teardown(t, async () => { second.killGroup(); await second.exited; });
  pids.push(second.pid);
  await waitFor(async () => (await dialogs()).length === 1 || helpers.most() > 1, { what: 'the second launch\'s message' });
  assert.equal(helpers.most(), 1, 'two network helpers on one profile');
  assert.ok(firstWaited, 'the first process waits for its helper');
  second.kill('SIGTERM');
  assert.deepEqual(await second.exited, { code: 101, signal: null });

  // Ended, not waited for without end; the end says what may be lost.
  assert.deepEqual(await waitFor(() => first.hasExited() && first.exited, { timeout: 30000, what: 'the first process to end' }),
    { code: 101, signal: null });
  assert.ok(Date.now() - closedAt >= 9000, 'the helper had its time');
  assert.ok(await hasEnded(network[0]), 'the hung helper is gone');
  assert.match(first.stderr(), /helpers were still running 10 s after the window closed and were ended/);
  assert.equal(await helpers.stop(), 1, 'two network helpers on one profile');

  // What the helper had written before it hung is intact.
  const third = await probedHost(t, profile);
  await third.whenLoaded(1);
  assert.equal(await shownContact(third), '✅ 13600136000');
});

// A profile on a file system of its own, 6 MiB, filled while the program runs: the person hears of
// it within seconds, once, and the program goes on. Needs mount(8) rights (root, as in the test
// containers); skipped otherwise.
test('a profile whose file system fills while the program runs: a message within seconds, once, and the window stays', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const mounted = path.join(profile.dataHome);
  try {
    await run('mount', ['-t', 'tmpfs', '-o', 'size=6m,mode=0700', 'tmpfs', mounted]);
  } catch (error) {
    t.skip(`cannot mount a small file system here: ${error.message.split('\n')[0]}`);
    return;
  }
  // Lazily: a helper killed at the end may still hold a file there for a moment.
  teardown(t, () => run('umount', ['-l', mounted]).catch(() => {}));
  const host = await probedHost(t, profile);
  await host.whenLoaded(1);
  assert.equal(await saveContact(host, '13900139000'), '13900139000');
  assert.equal((await dialogs()).length, 0, 'no message while there is room');

  const filler = path.join(mounted, 'filler');
  await mkdir(path.dirname(filler), { recursive: true });
  await run('sh', ['-c', `head -c 8M /dev/zero > '${filler}' 2>/dev/null; true`]);
  const filledAt = Date.now();
  await waitFor(async () => (await dialogs()).length === 1, { timeout: 10000, what: 'the message that settings cannot be kept' });
  t.diagnostic(`told ${Date.now() - filledAt} ms after the file system filled`);
  assert.equal(host.hasExited(), false, 'the program goes on');
  assert.equal(await countWindows(display), 2, 'the window and the message');
  const told = () => stderrLines(host).filter((line) => line.includes('can no longer be written'));
  assert.equal(told().length, 1, host.stderr());
  assert.ok(told()[0].includes(path.join(mounted, APP_CLASS)), told()[0]);

  // Said once: later looks, and a save that cannot be kept, add nothing.
  await saveContact(host, '13900139001');
  await sleep(4500);  // two more looks
  assert.equal(told().length, 1, host.stderr());
  assert.equal((await dialogs()).length, 1);
});
