// The page process in the engine's sandbox: a mount namespace of its own in which none of the
// person's files is found, the profile included. Outside it, and said once on standard error, where
// bubblewrap cannot make its namespaces or find a Wayland socket named by a path (the page still
// runs) and while assistive technology is on (the sandbox would keep a screen reader started later
// from hearing the page). A close ends with 0 with the sandbox's D-Bus filter running beside the
// page process.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { chmod, mkdir, readdir, readlink, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { APP_CLASS, launchHost, makeProfile, releaseBin, startDisplay, teardown, waitFor } from './lib/harness.mjs';
import { startWeston } from './lib/sessions.mjs';
import { onTheAccessibilityBus } from './support/accessibility-bus.mjs';
import { descendantsOf, helpersOf, launchProbed } from './support/probe.mjs';

const run = promisify(execFile);

let display;
before(async () => { display = await startDisplay({ width: 1400, height: 900 }); });
after(async () => { await display?.stop(); });

const OUTSIDE_BECAUSE = {
  refused: /^aroven-vimora: the page runs outside the engine's sandbox, which cannot start here: /,
  assisted: /^aroven-vimora: the page runs outside the engine's sandbox while assistive technology is on/,
  unreachable: /^aroven-vimora: the page runs outside the engine's sandbox, which cannot start here: the Wayland display is named by a path of its own/,
};
const saysOutside = (host) => host.stderr().split('\n').filter((line) => / outside the engine's sandbox/.test(line));

const pageProcessOf = (pid) => waitFor(async () => (await helpersOf(pid)).web[0],
  { timeout: 20000, what: 'the page process' });
const mountsOf = (pid) => readlink(`/proc/${pid}/ns/mnt`);
// Running: neither gone nor ended and waiting to be reaped.
function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch { return false; }
}

test('the page process runs in a mount namespace of its own where neither the home folder nor the profile nor other programs\' caches are found', async (t) => {
  // Kept where people keep them, not in /tmp: the sandbox gives the page process a /tmp of its own,
  // which would hide a profile kept there whatever else it showed.
  const profile = await makeProfile({ parent: os.homedir() });
  teardown(t, () => profile.remove());
  const planted = {
    'a file in the home folder': path.join(profile.home, 'diary.txt'),
    'another program\'s cache': path.join(profile.cacheHome, 'another-program', 'thumbnail.png'),
  };
  for (const file of Object.values(planted)) {
    await mkdir(path.dirname(file), { recursive: true });
    await writeFile(file, 'private');
  }
  const host = await launchProbed({ display, profile });
  teardown(t, async () => { host.killGroup(); await host.exited; });
  await host.whenLoaded(1);
  // The page runs there: its script answers and shows its pages.
  assert.equal(await host.run(() => { navTo('schedule'); return document.querySelector('.page.active')?.id; }), 'page-schedule');
  const page = await pageProcessOf(host.pid);

  assert.notEqual(await mountsOf(page), await mountsOf(host.pid), 'the page process has a mount namespace of its own');
  const seen = (file) => existsSync(`/proc/${page}/root${file}`);
  assert.ok(seen('/usr/lib'), 'control: the page process\'s view of the file system is read');
  const profileFolder = path.join(profile.dataHome, APP_CLASS);
  const profileFiles = await readdir(profileFolder);
  assert.ok(profileFiles.includes('aroven-vimora.lock'), `control: the profile holds the lock (${profileFiles})`);
  for (const [what, file] of [...Object.entries(planted), ...profileFiles.map((f) => [`the profile's ${f}`, path.join(profileFolder, f)])]) {
    assert.ok(existsSync(file), `control: ${what} is there for the program`);
    // The engine's own empty folder for media keys is the one thing of the profile it binds itself.
    if (path.basename(file) === 'mediakeys') continue;
    assert.equal(seen(file), false, `${what} is found by the page process`);
  }
  assert.deepEqual(saysOutside(host), []);
});

test('where bubblewrap cannot make its namespaces the page still runs, outside the sandbox, said once; a close ends with 0', async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  // A user without rights of its own, in a user namespace that allows no further one, as where
  // unprivileged user namespaces are turned off: bubblewrap needs one for its sandbox.
  const limited = path.join(profile.root, 'no-user-namespaces');
  await writeFile(limited, `#!/bin/sh
exec unshare --user --map-root-user sh -c 'echo 1 > /proc/sys/user/max_user_namespaces && exec unshare --user --map-user=1000 --map-group=1000 "$@"' limited "$@"
`);
  await chmod(limited, 0o755);
  // Control: the simulation refuses bubblewrap for real, with the namespaces the engine asks for.
  const refused = await run(limited, ['bwrap', '--unshare-pid', '--unshare-net', '--ro-bind', '/', '/', '/bin/true'])
    .then(() => null, (e) => e.stderr);
  assert.match(refused ?? 'bubblewrap ran', /namespace/i);

  const program = path.join(profile.root, 'program');
  await writeFile(program, `#!/bin/sh\nexec ${JSON.stringify(limited)} ${JSON.stringify(releaseBin)}\n`);
  await chmod(program, 0o755);
  const host = await launchProbed({ bin: program, display, profile });
  teardown(t, async () => { host.killGroup(); await host.exited; });
  await host.whenLoaded(1);
  assert.equal(await host.run(() => { navTo('quiz'); return document.querySelector('.page.active')?.id; }), 'page-quiz');
  const said = saysOutside(host);
  assert.equal(said.length, 1, `one line: ${said}`);
  assert.match(said[0], OUTSIDE_BECAUSE.refused);
  host.kill('SIGTERM');
  assert.deepEqual(await host.exited, { code: 0, signal: null }, host.stderr());
  assert.doesNotMatch(host.stderr(), /page process|页面进程/i);
});

// With a session bus and an accessibility bus, as on a desktop: the engine then runs its D-Bus filter
// beside the sandboxed page process.
for (const { screenReader, sandboxed } of [{ screenReader: false, sandboxed: true }, { screenReader: true, sandboxed: false }]) {
  test(`on a desktop ${screenReader ? 'with' : 'without'} a screen reader on, the page process runs ${sandboxed ? 'in' : 'outside'} the sandbox; a close ends with 0, nothing of the program left`, async (t) => {
    const profile = await makeProfile();
    teardown(t, () => profile.remove());
    const { extra } = await onTheAccessibilityBus(t, display, profile, { screenReader });
    const host = launchHost({ display, profile, env: extra });
    teardown(t, async () => { host.killGroup(); await host.exited; });
    const page = await pageProcessOf(host.pid);
    assert.equal(await mountsOf(page) !== await mountsOf(host.pid), sandboxed, 'a mount namespace of its own');
    const said = saysOutside(host);
    if (sandboxed) {
      assert.deepEqual(said, []);
      await waitFor(async () => (await descendantsOf(host.pid)).some((p) => p.program === 'xdg-dbus-proxy'),
        { timeout: 10000, what: 'the sandbox\'s D-Bus filter' });
    } else {
      assert.equal(said.length, 1, `one line: ${said}`);
      assert.match(said[0], OUTSIDE_BECAUSE.assisted);
    }
    const tree = (await descendantsOf(host.pid)).map((p) => p.pid);
    host.kill('SIGTERM');
    assert.deepEqual(await host.exited, { code: 0, signal: null }, host.stderr());
    const left = tree.filter(running);
    assert.deepEqual(left, [], 'processes of the program still running after it ended');
  });
}

// Under Wayland the engine binds the display's socket into the sandbox by its name in the runtime
// folder, as a desktop session names it; a socket named by a path of its own is out of its reach.
test('under Wayland the page runs in the sandbox with the session\'s socket, and outside it, said once, with a socket named by a path', async (t) => {
  const weston = await startWeston({ width: 1400, height: 900 });
  teardown(t, () => weston.stop());
  const sessions = [
    { what: 'the socket by its name in the runtime folder', display: weston, sandboxed: true },
    { what: 'the socket by its path', display: { ...weston, env: { WAYLAND_DISPLAY: weston.name, GDK_BACKEND: 'wayland' } }, sandboxed: false },
  ];
  for (const { what, display: session, sandboxed } of sessions) {
    const profile = await makeProfile();
    teardown(t, () => profile.remove());
    const host = await launchProbed({ display: session, profile });
    teardown(t, async () => { host.killGroup(); await host.exited; });
    await host.whenLoaded(1);
    assert.equal(await host.run(() => { navTo('chat'); return document.querySelector('.page.active')?.id; }), 'page-chat', what);
    const page = await pageProcessOf(host.pid);
    assert.equal(await mountsOf(page) !== await mountsOf(host.pid), sandboxed, `${what}: a mount namespace of its own`);
    const said = saysOutside(host);
    assert.equal(said.length, sandboxed ? 0 : 1, `${what}: ${said}`);
    if (!sandboxed) assert.match(said[0], OUTSIDE_BECAUSE.unreachable);
    host.kill('SIGTERM');
    assert.deepEqual(await host.exited, { code: 0, signal: null }, `${what}: ${host.stderr()}`);
  }
});
