// What the page suites of the real host add to the harness: the WebDriver commands they need
// (clearing a field, choosing an option, pointer moves and press-and-hold, clicks at a point, the
// quit by Escape), pictures of the real window, and the page-zoom module that reaches the narrow
// layout.
import { execFile } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { findWindow, sleep, startSession, waitFor, xdotool } from '../lib/harness.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const screenshotDir = path.resolve(here, '../../../test-output/screenshots');

// A session on the application document (the harness waits until app.html has loaded).
export async function openApp({ display, profile, env = {}, killGroupOnExit = false }) {
  return withPageCommands(await startSession({ display, profile, env, killGroupOnExit }));
}

function withPageCommands(session) {
  const { request, id } = session;
  const element = async (css) => ({ 'element-6066-11e4-a52e-4f735466cecf': await session.findElement(css) });
  const pointer = (actions) => request('POST', `/session/${id}/actions`, {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });
  return Object.assign(session, {
    // The text a selector's element shows, or null when nothing matches.
    text: (css) => session.execute((sel) => document.querySelector(sel)?.textContent ?? null, css),
    async clear(css) {
      await request('POST', `/session/${id}/element/${await session.findElement(css)}/clear`, {});
    },
    // A click on the option, as a user picks it from the list.
    select: (css, value) => session.click(`${css} option[value="${value}"]`),
    async hover(css) {
      await pointer([{ type: 'pointerMove', duration: 0, origin: await element(css), x: 0, y: 0 }]);
    },
    // Presses the primary button over the element's centre, keeps it down for `ms`, releases it.
    async hold(css, ms) {
      await pointer([
        { type: 'pointerMove', duration: 0, origin: await element(css), x: 0, y: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pause', duration: ms },
        { type: 'pointerUp', button: 0 },
      ]);
    },
    // The same in two steps, for a look at the page while the button is down.
    async press(css) {
      await pointer([
        { type: 'pointerMove', duration: 0, origin: await element(css), x: 0, y: 0 },
        { type: 'pointerDown', button: 0 },
      ]);
    },
    release: () => pointer([{ type: 'pointerUp', button: 0 }]),
    // A primary-button click at a point of the viewport, in CSS pixels.
    async clickAt(x, y) {
      await pointer([
        { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ]);
    },
    // Escape closes the window on its key-down, so the key action may find the window gone
    // before its key-up. Resolves to the host's exit status.
    quitWithEscape: () => session.exitAfter(() => session.pressKey(session.KEYS.Escape)),
    // Polls a page function until it returns something other than undefined/false/null.
    until: (fn, args = [], options = {}) =>
      waitFor(() => session.execute(fn, ...args), { timeout: 10000, ...options }),
  });
}

// A picture of the window as it is on the screen (ImageMagick reads it from the X server), once
// the entrance animations (at most 0.3 s) have ended, into test-output/screenshots/<name>.png.
// Transitions (0.2 to 0.3 s) get a fixed pause: WebKit keeps one "running" for as long as an
// endless animation, such as the SOS glow, drives the same property.
export async function savePicture(app, name) {
  await sleep(400);
  await app.until(() => document.getAnimations().every((a) => !(a instanceof CSSAnimation)
    || a.playState !== 'running' || a.effect.getTiming().iterations === Infinity),
  [], { what: 'entrance animations to end' });
  await mkdir(screenshotDir, { recursive: true });
  const file = path.join(screenshotDir, `${name}.png`);
  const windowId = await findWindow(app.display);
  await run('import', ['-window', String(windowId), file], { env: { ...process.env, ...app.display.env } });
  return file;
}

export async function resizeWindow(display, width, height) {
  const windowId = await findWindow(display);
  await xdotool(display, 'windowsize', '--sync', windowId, width, height);
}

// Builds the page-zoom module into a folder of its own in `dir` and returns the environment that
// loads it with `zoom`. Its own: the folder of a module is bound into the page process's sandbox
// read-only (lib/harness.mjs), and over a runtime folder inside it that would keep the engine's
// D-Bus filter from making its socket there.
export async function pageZoomEnv(dir, zoom) {
  const source = path.join(here, 'page-zoom-module.c');
  const modules = path.join(dir, 'modules');
  await mkdir(modules, { recursive: true });
  const library = path.join(modules, 'page-zoom-module.so');
  const { stdout } = await run('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']);
  await run('cc', ['-shared', '-fPIC', '-O2', '-Wall', '-Wextra', '-Werror', '-o', library, source,
    ...stdout.trim().split(/\s+/)]);
  return { GTK_MODULES: library, VIMORA_TEST_ZOOM: String(zoom) };
}
