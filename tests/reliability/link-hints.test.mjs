// Link hints written by page script (preconnect, dns-prefetch) open no socket in the release build.
// This watches the engine rather than the host: no setting or rule of the host decides it (the
// hints opened nothing before the host confined the page's loads, too), so it runs with the long
// forms (tests/reliability/run-long.sh hints) and not with every test run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import net from 'node:net';
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { makeProfile, releaseBin, startDisplay } from '../host/lib/harness.mjs';
import { launchProbed } from '../host/support/probe.mjs';

const run = promisify(execFile);

let display, scratch;
before(async () => {
  display = await startDisplay({ width: 1600, height: 1000 });
  scratch = await mkdtemp(path.join(os.tmpdir(), 'vimora-hints-'));
});
after(async () => {
  await display?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('link hints written by page script (preconnect, dns-prefetch) open no socket', async (t) => {
  const tracing = await run('strace', ['-f', '-qq', '-o', '/dev/null', 'true']).then(() => null, (e) => e.stderr || e.message);
  if (tracing) { t.skip(`strace cannot trace here: ${tracing.trim()}`); return; }
  let accepted = 0;
  const server = net.createServer((socket) => { accepted++; socket.destroy(); });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => new Promise((resolve) => server.close(resolve)));
  const port = server.address().port;

  const log = path.join(scratch, 'hints-strace.log');
  const traced = path.join(scratch, 'traced-release');
  await writeFile(traced, `#!/bin/sh\nexec strace -f -qq -e trace=connect -o '${log}' '${releaseBin}'\n`);
  await chmod(traced, 0o755);
  const profile = await makeProfile();
  const host = await launchProbed({ display, profile, bin: traced });
  t.after(async () => {
    host.killGroup();
    await host.exited;
    await profile.remove();
  });
  await host.whenLoaded(1);
  await host.run(async (port) => {
    for (const [rel, href] of [['preconnect', `http://127.0.0.1:${port}/`], ['preconnect', `https://127.0.0.1:${port}/`],
      ['dns-prefetch', `//vimora-prefetch.example/`], ['preconnect', 'http://vimora-preconnect.example/']]) {
      document.head.append(Object.assign(document.createElement('link'), { rel, href }));
    }
    await new Promise((resolve) => setTimeout(resolve, 2500));
  }, port);
  // The answer to the close may be lost with the window; the exit status tells.
  await host.run(() => { setTimeout(() => window.vimoraHost.close(), 0); }).catch(() => {});
  assert.deepEqual(await host.exited, { code: 0, signal: null });
  const inet = (await readFile(log, 'utf8')).split('\n').filter((line) => /AF_INET6?\b/.test(line));
  assert.equal(accepted, 0, 'connections accepted by the local server');
  assert.deepEqual(inet, []);
});
