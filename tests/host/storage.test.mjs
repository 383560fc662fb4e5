// Page storage survives restarts, in the profile under XDG_DATA_HOME. (A quit right after a save,
// with the whole process group killed, and SIGTERM right after one: durability.test.mjs.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { makeProfile, startDisplay, startSession, teardown } from './lib/harness.mjs';

let display;
before(async () => { display = await startDisplay(); });
after(() => display?.stop());

test('a value saved in one run is read in the next, from the profile under XDG_DATA_HOME', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const value = `saved ${Date.now()} 中文 ✓`;

  let session = await startSession({ display, profile });
  teardown(t, () => session.close());
  assert.equal(await session.execute(() => location.origin), 'vimora://app');
  assert.equal(await session.execute((v) => { localStorage.setItem('persisted', v); return localStorage.getItem('persisted'); }, value), value);
  assert.deepEqual(await session.closeFromPage(), { code: 0 });

  assert.ok(existsSync(path.join(profile.storageDir, 'vimora_app_0.localstorage')), 'storage file in the profile');
  session = await session.restart();
  assert.equal(await session.execute(() => localStorage.getItem('persisted')), value);
});
