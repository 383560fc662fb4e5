// What the host suite checks in every kind of session (bare Xvfb, X11 with a window manager,
// Wayland), written once: the window's first frames as the screen shows them, the mode list open
// when the session ends, and the end by a signal.
//
//   watchFirstFrames({launch, shoot, geometry, scratch})
//       → { shots, foreign: [...], outside: [...], painted }: takes pictures of the whole screen
//       (shoot(file)) one after the other from the launch until the page has painted (its card
//       colour or its sidebar shows in the window) or 30 s. launch() starts the host and returns it. For each
//       picture in which the window exists (geometry(host) → {window: {x, y, right, bottom},
//       margin} or null; the window with a title bar GTK draws, without a frame or shadow drawn
//       around it), it lists:
//         foreign  colours other than the page's background and surface inside the content (the
//                  window below its title bar) before the page has painted, in two pictures in a
//                  row: a grey, white or black first frame;
//         outside  pixels of the page's background colour in the `margin` px around the window
//                  that were not there before the launch: a band painted outside the window.
//       The pictures come a few times a second, so a frame shown for less may go unseen: the
//       bare-Xvfb first-frame test watches at 2 ms where the display allows reading it.
//   openModeList(host, click)  → goes to the schedule page and clicks the mode list, with
//       click(x, y) at that point of the page (by default through the probe module, for sessions
//       without a pointer); resolves once the list's popup holds GTK's grab.
//   clickOnScreen(display, windowId)  → a click(x, y, button = 1) for openModeList with the X
//       server's pointer.
//   endsWithin(host, signal, ms)  → the exit status, or a text saying it was still running.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import { PNG } from 'pngjs';
import { sleep, waitFor, windowGeometry, xdotool } from '../lib/harness.mjs';
import { THEME } from '../../shared/theme.mjs';

const channels = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const near = (data, i, rgb, tolerance) => rgb.every((v, c) => Math.abs(data[i + c] - v) <= tolerance);
const hexAt = (data, i) => `#${[0, 1, 2].map((c) => data[i + c].toString(16).padStart(2, '0')).join('').toUpperCase()}`;

const BG = channels(THEME.bg);
const SURFACE = channels(THEME.surface);
const CARD = channels(THEME.card);
// Far fewer than the sidebar covers at the smallest window (a strip 200 px wide, 550 px high).
const SIDEBAR_PIXELS = 20000;

async function picture(shoot, file) {
  await shoot(file);
  return PNG.sync.read(await readFile(file));
}

// A title bar GTK draws itself (client-side decorations) is the top rows of the window that are
// light at its middle; the content starts below them.
function contentTop(png, window) {
  const middle = Math.floor((window.x + window.right) / 2);
  let y = window.y;
  for (; y < window.bottom; y++) {
    const i = (y * png.width + middle) * 4;
    if (png.data[i] + png.data[i + 1] + png.data[i + 2] < 3 * 128) break;
  }
  return y;
}

function inspect(png, { window, margin }, before) {
  const { width, height, data } = png;
  const at = (x, y) => (y * width + x) * 4;
  const inside = (x, y, box) => x >= box.x && x < box.right && y >= box.y && y < box.bottom;
  // The page has painted once its cards show, or once its sidebar does: the page enters with a
  // fade, so a picture may catch its cards half drawn in colours between theirs and the
  // background's, while the sidebar is drawn at once in its own colour. A first frame of the
  // toolkit's or the engine's (grey, white, black) holds neither.
  let painted = false;
  let surface = 0;
  const foreign = new Set();
  for (let y = Math.max(0, contentTop(png, window)); y < Math.min(height, window.bottom); y++) {
    for (let x = Math.max(0, window.x); x < Math.min(width, window.right); x++) {
      const i = at(x, y);
      // Not drawn yet: what lay there before the launch still shows.
      if (near(data, i, [before.data[i], before.data[i + 1], before.data[i + 2]], 0)) continue;
      if (near(data, i, CARD, 0)) painted = true;
      else if (near(data, i, SURFACE, 2)) surface++;
      else if (!near(data, i, BG, 2)) foreign.add(hexAt(data, i));
    }
  }
  if (surface >= SIDEBAR_PIXELS) painted = true;
  let outside = 0;
  for (let y = Math.max(0, window.y - margin); y < Math.min(height, window.bottom + margin); y++) {
    for (let x = Math.max(0, window.x - margin); x < Math.min(width, window.right + margin); x++) {
      if (inside(x, y, window)) continue;
      const i = at(x, y);
      if (near(data, i, BG, 2) && !near(before.data, i, BG, 2)) outside++;
    }
  }
  return { painted, foreign: [...foreign], outside };
}

export async function watchFirstFrames({ launch, shoot, geometry, scratch }) {
  const dir = await mkdtemp(path.join(scratch, 'frames-'));
  const file = path.join(dir, 'shot.png');
  // The screen as it stands before the launch, once it has settled (a compositor just started may
  // not have drawn its background yet).
  let before = await picture(shoot, file);
  for (let tries = 0; tries < 20; tries++) {
    const again = await picture(shoot, file);
    if (again.data.equals(before.data)) break;
    before = again;
  }
  const host = await launch();
  const report = { host, shots: 0, painted: false, foreign: [], outside: [] };
  // A colour is the window's own only when two pictures in a row show it. Seen under mutter on a
  // loaded machine: one picture holding shades between the page's colours and the desktop's, gone
  // from the next; a first frame of the toolkit's or the engine's stays on screen until the page
  // paints over it.
  let lastForeign = new Set();
  const deadline = Date.now() + 30000;
  try {
    while (!report.painted && Date.now() < deadline && !host.hasExited()) {
      // The window's place read on both sides of the picture: a window manager may still be
      // placing it, and a picture taken while it moves would compare the wrong pixels.
      const where = await geometry(host);
      const png = await picture(shoot, file);
      if (!where || JSON.stringify(where) !== JSON.stringify(await geometry(host))) continue;
      report.shots++;
      const seen = inspect(png, where, before);
      if (!seen.painted) {
        report.foreign.push(...seen.foreign.filter((c) => lastForeign.has(c)).map((c) => `${c} in pictures ${report.shots - 1} and ${report.shots}`));
        lastForeign = new Set(seen.foreign);
      }
      if (seen.outside > 0) report.outside.push(`${seen.outside} px in picture ${report.shots}`);
      report.painted = seen.painted;
    }
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  return report;
}

export async function openModeList(host, click = (x, y) => host.input(`click ${x} ${y}`)) {
  await host.run(() => navTo('schedule'));
  // The page enters with a 0.3 s animation; the list is clicked where it rests.
  await host.run(() => new Promise((resolve) => setTimeout(resolve, 400)));
  const [x, y] = await host.run(() => {
    const box = document.getElementById('schMode').getBoundingClientRect();
    return [box.x + box.width / 2, box.y + box.height / 2];
  });
  await click(x, y);
  await waitFor(async () => (await host.input('state')).grab, { timeout: 10000, what: 'the mode list to hold the grab' });
}

export function clickOnScreen(display, windowId) {
  return async (x, y, button = 1) => {
    const { x: left, y: top } = await windowGeometry(display, windowId);
    await xdotool(display, 'mousemove', '--sync', Math.round(left + x), Math.round(top + y));
    await xdotool(display, 'click', String(button));
  };
}

export async function endsWithin(host, signal, ms) {
  host.kill(signal);
  return Promise.race([host.exited, sleep(ms).then(() => `still running ${ms} ms after ${signal}`)]);
}
