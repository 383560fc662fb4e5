// Page storage survives restarts, including a quit right after a save that ends with the whole
// process group being killed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { findWindow, makeProfile, startDisplay, startSession, xdotool } from './lib/harness.mjs';

let display;
before(async () => { display = await startDisplay(); });
after(() => display?.stop());

test('a value saved in one run is read in the next, from the profile under XDG_DATA_HOME', async (t) => {
  const profile = await makeProfile();
  t.after(() => profile.remove());
  const value = `saved ${Date.now()} 中文 ✓`;

  let session = await startSession({ display, profile });
  t.after(() => session.close());
  assert.equal(await session.execute(() => location.origin), 'vimora://app');
  assert.equal(await session.execute((v) => { localStorage.setItem('persisted', v); return localStorage.getItem('persisted'); }, value), value);
  assert.deepEqual(await session.closeFromPage(), { code: 0 });

  assert.ok(existsSync(path.join(profile.storageDir, 'vimora_app_0.localstorage')), 'storage file in the profile');
  session = await session.restart();
  assert.equal(await session.execute(() => localStorage.getItem('persisted')), value);
});

test('a value saved just before a fast quit survives a process-group kill, 10 times in a row', async (t) => {
  const profile = await makeProfile();
  t.after(() => profile.remove());
  const rounds = 10;
  const lost = [];
  let previous = null;
  for (let round = 0; round <= rounds; round++) {
    const session = await startSession({ display, profile, killGroupOnExit: true });
    try {
      const found = await session.execute(() => localStorage.getItem('fastQuit'));
      if (round > 0 && found !== previous) lost.push({ round: round - 1, expected: previous, found });
      if (round === rounds) break;
      // Save and close at once. The host may be gone, and the driver with its group, before the
      // driver answers this request.
      const value = `round ${round} ${Math.random()}`;
      await session.execute((v) => {
        localStorage.setItem('fastQuit', v);
        setTimeout(() => window.vimoraHost.close(), 0);
      }, value).catch(() => {});
      previous = value;
      assert.deepEqual(await session.exited, { code: 0 });
    } finally {
      await session.close();
    }
  }
  assert.deepEqual(lost, [], `${lost.length} of ${rounds} saved values were lost`);
});

test('SIGTERM, as at logout, closes the window the ordinary way: exit 0 and the last save kept', async (t) => {
  const profile = await makeProfile();
  t.after(() => profile.remove());
  let session = await startSession({ display, profile, killGroupOnExit: true });
  t.after(() => session.close());
  const pid = Number((await xdotool(display, 'getwindowpid', await findWindow(display))).trim());
  assert.ok(pid > 0, 'the window names its process');

  const value = `before SIGTERM ${Math.random()}`;
  await session.execute((v) => { localStorage.setItem('beforeTerm', v); }, value);
  process.kill(pid, 'SIGTERM');
  assert.deepEqual(await session.exited, { code: 0 });

  session = await session.restart();
  assert.equal(await session.execute(() => localStorage.getItem('beforeTerm')), value);
});
