// The desktop's setting to turn animations off reaches the page in the real window: GTK 3 reads
// gtk-enable-animations from the user's settings.ini and WebKitGTK reports it to the page as
// prefers-reduced-motion: reduce; the page then moves nothing for ever.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { makeProfile, startDisplay, startSession, teardown } from './lib/harness.mjs';

/** What moves in the window: the media query's answer and the endless animations running. */
function motion(session) {
  return session.execute(() => ({
    reduce: matchMedia('(prefers-reduced-motion: reduce)').matches,
    endless: document.getAnimations().filter((a) => a.effect.getTiming().iterations === Infinity)
      .map((a) => a.animationName),
    dotOpacity: getComputedStyle(document.querySelector('.status-dot')).opacity,
  }));
}

const CASES = [
  { name: 'animations on (no setting)', settings: null, expected: { reduce: false, endless: ['blink'] } },
  { name: 'gtk-enable-animations=0', settings: '[Settings]\ngtk-enable-animations=0\n', expected: { reduce: true, endless: [], dotOpacity: '1' } },
];

for (const { name, settings, expected } of CASES) {
  test(`the status dot in the real window, ${name}`, async (t) => {
    const display = await startDisplay({ width: 1400, height: 900 });
    teardown(t, () => display.stop());
    const profile = await makeProfile();
    teardown(t, () => profile.remove());
    if (settings) {
      const dir = path.join(profile.env.XDG_CONFIG_HOME, 'gtk-3.0');
      await mkdir(dir, { recursive: true });
      await writeFile(path.join(dir, 'settings.ini'), settings);
    }
    const session = await startSession({ display, profile });
    teardown(t, () => session.close());
    const seen = await motion(session);
    for (const [key, value] of Object.entries(expected)) assert.deepEqual(seen[key], value, key);
  });
}
