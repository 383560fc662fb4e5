// A start of the real program logs nothing. The automation build writes the page's console to its
// standard output (JavaScript errors to standard error), so a start of that build, left to itself
// and closed with Escape, shows what any start would log. The host's own redirect script is
// watched on its way into the engine (support/script-probe.c): it must run in a document of the
// private origin and end without an error, not in the engine's first empty document, where its
// relative address cannot resolve.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import {
  automationBin, closeWithEscape, findWindow, launchHost, makeProfile, programLines, startDisplay, teardown,
} from './lib/harness.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));

let display, scratch, probe;
before(async () => {
  display = await startDisplay();
  scratch = await mkdtemp(path.join(os.tmpdir(), 'vimora-quiet-start-'));
  probe = path.join(scratch, 'script-probe.so');
  const { stdout } = await run('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1']);
  await run('cc', ['-shared', '-fPIC', '-O2', '-Wall', '-Wextra', '-Werror', '-o', probe,
    path.join(here, 'support/script-probe.c'), ...stdout.trim().split(/\s+/), '-ldl']);
});
after(async () => {
  await display?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('a start logs nothing on the way to app.html, and the redirect script runs there without an error', async (t) => {
  const profile = await makeProfile();
  const host = launchHost({ bin: automationBin, display, profile, env: { LD_PRELOAD: probe } });
  teardown(t, async () => { host.killGroup(); await host.exited; await profile.remove(); });
  const windowId = await findWindow(display, { host });

  // Escape closes the window only once app.html has bound it, with the host's bridge present: an
  // exit with status 0 shows that the page was reached.
  assert.deepEqual(await closeWithEscape(display, host, windowId), { code: 0, signal: null });

  const output = `${host.stdout()}${host.stderr()}`;
  const probed = output.split('\n').filter((line) => line.startsWith('vimora-probe: '));
  const logged = programLines(output).filter((line) => !line.startsWith('vimora-probe: '));
  assert.deepEqual(logged, [], `nothing is logged:\n${output}`);
  assert.equal(probed.length, 1, `one script is handed to the window:\n${output}`);
  assert.match(probed[0], /^vimora-probe: ran in vimora:\/\/app\/(app\.html)?: ok$/);
});
