// The heart-rate trace in the real window on a dense screen (GDK_SCALE=2, as on many laptops): its
// bitmap has the device pixels, and the line is drawn at that resolution instead of being stretched.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeProfile, startDisplay } from './lib/harness.mjs';
import { openApp } from './support/app.mjs';

let display;
let profile;
let app;
before(async () => {
  // room for the 1100 × 720 window at twice the pixels
  display = await startDisplay({ width: 2600, height: 1700 });
  profile = await makeProfile();
  app = await openApp({ display, profile, env: { GDK_SCALE: '2' } });
});
after(async () => {
  await app?.close();
  await profile?.remove();
  await display?.stop();
});

test('at a scale of 2 the trace\'s bitmap has twice the CSS size and a flat line is twice as many pixels thick', async () => {
  const got = await app.until(() => {
    if (!(hrCanvas.clientWidth > 0)) return null;
    hrData.fill(72);
    drawHR();
    const column = hrCtx.getImageData(Math.round(hrCanvas.width / 2), 0, 1, hrCanvas.height).data;
    const opaque = [...Array(hrCanvas.height).keys()].filter((r) => column[r * 4 + 3] === 255);
    return {
      ratio: devicePixelRatio,
      css: [hrCanvas.clientWidth, hrCanvas.clientHeight],
      bitmap: [hrCanvas.width, hrCanvas.height],
      blur: hrCtx.shadowBlur,
      // the fully opaque rows around 0.6 × 120 CSS px, in device pixels
      opaque: [opaque.length, opaque[0], opaque.at(-1)],
    };
  });
  assert.equal(got.ratio, 2);
  assert.equal(got.css[1], 120);
  assert.deepEqual(got.bitmap, [got.css[0] * 2, 240]);
  assert.equal(got.blur, 16);
  // a 2 CSS px line at y = 72 CSS px covers device rows 142 to 145
  assert.ok(got.opaque[0] >= 3 && got.opaque[0] <= 4 && got.opaque[1] >= 142 && got.opaque[2] <= 145, JSON.stringify(got.opaque));
});
