// The desktops the host suite also runs in, beside the bare Xvfb of harness.mjs: a Wayland
// compositor (Debian's weston, headless) and a real window manager on X11 (GNOME's mutter on an
// Xvfb display, with a session bus of its own). Each stands in for harness.mjs's Display, so
// launchHost and launchProbed take it as they take an Xvfb.
//
//   startWeston({width, height})   → Compositor { name, env, kind: 'wayland', pid, runtimeDir,
//                                    toplevels(), popups(), screenshot(file), stop() }.
//     env points GTK at the compositor's socket (WAYLAND_DISPLAY as a path, GDK_BACKEND=wayland),
//     whatever XDG_RUNTIME_DIR the host gets. It runs with --debug, without which neither the
//     screenshooter nor the scene graph answers. A headless compositor has no seat: no input
//     device exists, and GTK prints criticals about the missing seat (seatCriticals matches them).
//     toplevels() → [{title, appId, pid, x, y, right, bottom, opaque}] from the compositor's scene
//       graph: the surface with its shadow margin (x…right, y…bottom), and the part it declared
//       opaque ({x, y, right, bottom}, or null), which is the window without its shadow.
//     popups() → how many popup surfaces (a list's popup, a menu) the compositor shows.
//     screenshot(file)  the whole output as PNG (weston-screenshooter).
//   startWindowManager(display)    → { stop() }: mutter --x11 --replace --sm-disable on the Xvfb
//                                    `display` inside dbus-run-session, once it manages the screen.
//   seatCriticals                  the lines GTK prints on standard error for want of a seat.
import { spawn, execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readdir, rename, rm, chmod } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { waitFor, sleep } from './harness.mjs';

const run = promisify(execFile);

// "(name:pid): Gdk-CRITICAL **: hh:mm:ss.mmm: gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed", and the
// same for a device: without a seat there is no device either.
export const seatCriticals = /^\(.*\): Gdk-CRITICAL \*\*: [\d:.]+: gdk_\w+: assertion 'GDK_IS_(SEAT \(seat\)|DEVICE \(device\))' failed$/;

function spawnUntilEnd(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  let ended = false;
  const exited = new Promise((resolve) => child.on('exit', () => { ended = true; resolve(); }));
  let log = '';
  child.stderr?.on('data', (d) => { log += d; });
  child.stdout?.on('data', (d) => { log += d; });
  return {
    child,
    hasEnded: () => ended,
    log: () => log,
    async stop() {
      if (ended) return;
      try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ }
      await Promise.race([exited, sleep(5000)]);
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
      await exited;
    },
  };
}

function parseSceneGraph(text) {
  const views = [];
  let current = null;
  for (const line of text.split('\n')) {
    const head = /^\tView \d+ \(role ([^,]+), PID (\d+), surface ID \d+, (.*), 0x[0-9a-f]+\):$/.exec(line);
    if (head) {
      current = { role: head[1], pid: Number(head[2]), label: head[3], opaque: null };
      const top = /^top-level window '(.*)' of (\S+)$/.exec(head[3]);
      if (top) { current.title = top[1]; current.appId = top[2]; }
      views.push(current);
      continue;
    }
    if (!current) continue;
    const position = /^\t\tposition: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)$/.exec(line);
    if (position) [current.x, current.y, current.right, current.bottom] = position.slice(1).map(Number);
    const opaque = /^\t\t\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\]$/.exec(line);
    if (opaque) {
      const [x, y, right, bottom] = opaque.slice(1).map(Number);
      current.opaque = { x, y, right, bottom };
    }
  }
  return views;
}

export async function startWeston({ width = 1600, height = 1000 } = {}) {
  const runtimeDir = await mkdtemp(path.join(os.tmpdir(), 'vimora-weston-'));
  await chmod(runtimeDir, 0o700);
  const socketName = 'wayland-vimora';
  const socket = path.join(runtimeDir, socketName);
  const env = { ...process.env, XDG_RUNTIME_DIR: runtimeDir };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const weston = spawnUntilEnd('weston', ['--backend=headless-backend.so', `--socket=${socketName}`,
    `--width=${width}`, `--height=${height}`, '--use-pixman', '--debug', '--idle-time=0'],
  { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const clientEnv = { ...env, WAYLAND_DISPLAY: socket };
  const sceneGraph = async () => {
    // The stream ends by itself once the compositor has written the graph.
    const { stdout } = await run('weston-debug', ['scene-graph'], { env: clientEnv, timeout: 10000 });
    return stdout;
  };
  try {
    await waitFor(() => weston.hasEnded() || existsSync(socket), { timeout: 20000, what: 'weston to listen' });
    if (weston.hasEnded()) throw new Error(`weston ended: ${weston.log()}`);
    // The desktop shell's own client draws the background and panel before it takes windows.
    await waitFor(async () => (await sceneGraph().catch(() => '')).includes('background for output'),
      { timeout: 20000, what: 'the desktop shell' });
  } catch (e) { await weston.stop(); await rm(runtimeDir, { recursive: true, force: true }); throw e; }
  return {
    name: socket,
    kind: 'wayland',
    pid: weston.child.pid,
    runtimeDir,
    // As a desktop session gives it: the socket named within the session's runtime folder, which
    // the program then shares with the compositor (the engine's sandbox finds the socket there).
    env: { XDG_RUNTIME_DIR: runtimeDir, WAYLAND_DISPLAY: socketName, GDK_BACKEND: 'wayland' },
    sceneGraph,
    toplevels: async () => parseSceneGraph(await sceneGraph()).filter((v) => v.role === 'xdg_toplevel'),
    popups: async () => parseSceneGraph(await sceneGraph()).filter((v) => v.role === 'xdg_popup').length,
    async screenshot(file) {
      const scratch = await mkdtemp(path.join(runtimeDir, 'shot-'));
      await run('weston-screenshooter', [], { env: clientEnv, cwd: scratch, timeout: 20000 });
      const [shot] = (await readdir(scratch)).filter((f) => f.endsWith('.png'));
      if (!shot) throw new Error('weston-screenshooter wrote no picture');
      await rename(path.join(scratch, shot), file);
      await rm(scratch, { recursive: true, force: true });
    },
    async stop() {
      await weston.stop();
      await rm(runtimeDir, { recursive: true, force: true });
    },
  };
}

export async function startWindowManager(display) {
  const env = { ...process.env, ...display.env };
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const mutter = spawnUntilEnd('dbus-run-session', ['--', 'mutter', '--x11', '--replace', '--sm-disable'],
    { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const managed = async () => {
    const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env }).catch(() => ({ stdout: '' }));
    return /window id # 0x/.test(stdout);
  };
  try {
    await waitFor(async () => mutter.hasEnded() || managed(), { timeout: 30000, what: 'mutter to manage the screen' });
    if (mutter.hasEnded()) throw new Error(`mutter ended: ${mutter.log()}`);
  } catch (e) { await mutter.stop(); throw e; }
  return { log: mutter.log, stop: () => mutter.stop() };
}
