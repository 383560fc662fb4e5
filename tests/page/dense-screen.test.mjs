// The heart-rate trace at the screen's own resolution: at a scale of 1 the bitmap is the canvas's
// CSS size and every pixel is that of the trace drawn plainly at that size; on a dense screen the
// bitmap has the device pixels and holds the same trace drawn at that resolution (line and glow
// scaled together), instead of a 1× bitmap that the engine stretches and blurs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.mjs';

// A ring with the whole range in it, drawn by the page, and beside it the same trace drawn on a
// fresh canvas straight from the drawing rules at `scale` device pixels per CSS pixel.
function drawBoth(page) {
  return page.evaluate(() => {
    const ring = Array.from({ length: 60 }, (_, i) => 40 + ((i * 37) % 81));
    hrData.splice(0, 60, ...ring);
    hrIdx = 67;
    drawHR();
    const w = hrCanvas.clientWidth, h = hrCanvas.clientHeight, scale = devicePixelRatio;
    const reference = document.createElement('canvas');
    reference.width = Math.round(w * scale);
    reference.height = Math.round(h * scale);
    const ctx = reference.getContext('2d');
    ctx.scale(scale, scale);
    Object.assign(ctx, { strokeStyle: '#10B981', lineWidth: 2, shadowColor: '#10B981', shadowBlur: 8 * scale, shadowOffsetX: 0, shadowOffsetY: 0 });
    ctx.beginPath();
    for (let k = 0; k < 60; k++) {
      const v = hrData[(hrIdx + k) % 60];
      const x = (k / 60) * w, y = h - ((v - 40) / 80) * h;
      if (k === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
    }
    ctx.stroke();
    const page = hrCanvas.getContext('2d').getImageData(0, 0, hrCanvas.width, hrCanvas.height).data;
    const plain = ctx.getImageData(0, 0, reference.width, reference.height).data;
    let differing = 0;
    if (page.length === plain.length) for (let i = 0; i < page.length; i++) if (page[i] !== plain[i]) differing++;
    return { css: [w, h], bitmap: [hrCanvas.width, hrCanvas.height], sameLength: page.length === plain.length, differing };
  });
}

for (const scale of [1, 2, 1.5]) {
  test(`at a scale of ${scale} the bitmap has the device pixels and holds exactly the trace drawn at that resolution`, async (t) => {
    const { page, errors } = await openApp(t, { scale });
    const got = await drawBoth(page);
    assert.ok(got.css[0] > 600 && got.css[1] === 120, `CSS size ${got.css}`);
    assert.deepEqual(got.bitmap, [Math.round(got.css[0] * scale), Math.round(120 * scale)]);
    assert.ok(got.sameLength);
    assert.equal(got.differing, 0, 'pixels that differ from the plain drawing');
    assert.deepEqual(errors, []);
  });
}

test('the 2× trace is the 1× trace at twice the resolution: the same line and glow, sharper', async (t) => {
  // A flat trace: the column profile across the line, in CSS pixels from its centre.
  const profile = async (scale) => {
    const { page } = await openApp(t, { scale });
    return page.evaluate(() => {
      hrData.fill(72);
      drawHR();
      const s = devicePixelRatio;
      const x = Math.round(hrCanvas.width / 2);
      const column = hrCanvas.getContext('2d').getImageData(x, 0, 1, hrCanvas.height).data;
      const alpha = (row) => column[row * 4 + 3];
      const opaque = [...Array(hrCanvas.height).keys()].filter((r) => alpha(r) === 255).length;
      // how far from the line (at 0.6 × 120 CSS px) the glow is still visible, in CSS pixels
      const lit = [...Array(hrCanvas.height).keys()].filter((r) => alpha(r) > 8);
      return { opaque: opaque / s, reach: (Math.max(...lit) + 1 - Math.min(...lit)) / s, rows: hrCanvas.height };
    });
  };
  const one = await profile(1);
  const two = await profile(2);
  assert.deepEqual([one.rows, two.rows], [120, 240]);
  assert.ok(Math.abs(two.opaque - one.opaque) <= 1, `opaque core: ${one.opaque} and ${two.opaque} CSS px`);
  assert.ok(Math.abs(two.reach - one.reach) <= 1.5, `glow reach: ${one.reach} and ${two.reach} CSS px`);
});

test('a change of scale while the page runs gives a new bitmap at the next tick', async (t) => {
  const { page, errors } = await openApp(t, { random: 0.5 });
  const before = await page.evaluate(() => [hrCanvas.width, hrCanvas.clientWidth]);
  assert.equal(before[0], before[1]);
  // as when the window moves to a denser screen: the ratio changes, the CSS size does not
  await page.evaluate(() => Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => 2 }));
  await page.clock.runFor(1000);
  assert.deepEqual(await page.evaluate(() => [hrCanvas.width, hrCanvas.height, hrCanvas.getContext('2d').getTransform().a, hrCanvas.getContext('2d').shadowBlur]),
    [before[1] * 2, 240, 2, 16]);
  assert.deepEqual(errors, []);
});
