// Helpers shared by the SOS, reminders and risk-assessment suites: switching pages the way a user
// does, watching the toast, and spying on page storage.
import { imagesSettled } from './harness.mjs';
import { THEME, rgb } from '../shared/theme.mjs';

/** Clicks the sidebar button of a page, as the user would. */
export async function enterPage(page, id) {
  await page.locator(`.nav-item[data-page="${id}"]`).click();
}

/**
 * Records every change of the toast as {t, text, kind, shown}, t being the page clock relative to
 * `since`. Each toast call lands in one task, so one record per call (and one per hide). Calling it
 * again in the same document starts a fresh record.
 */
export async function watchToasts(page, since) {
  await page.evaluate((t0) => {
    window.__toasts = [];
    window.__toastsSince = t0;
    if (window.__toastsWatched) return;
    window.__toastsWatched = true;
    const el = document.getElementById('toast');
    const snap = () => {
      const s = {
        t: Date.now() - window.__toastsSince,
        text: el.textContent,
        kind: el.className,
        shown: getComputedStyle(el).display !== 'none',
      };
      const last = window.__toasts.at(-1);
      if (!last || last.text !== s.text || last.kind !== s.kind || last.shown !== s.shown) window.__toasts.push(s);
    };
    new MutationObserver(snap).observe(el, { attributes: true, childList: true, characterData: true, subtree: true });
  }, since);
}

export function toastLog(page) {
  return page.evaluate(() => window.__toasts);
}

/**
 * Wraps the page storage operations in every later document of the context, before the page script
 * runs, so that start-up reads and writes are recorded too. Calls land in window.__storageCalls as
 * ['get', key] or ['set', key, value], and any other operation as [name].
 */
export async function spyOnStorage(context) {
  await context.addInitScript(() => {
    const calls = (window.__storageCalls = []);
    const proto = Storage.prototype;
    const { getItem, setItem, removeItem, clear, key } = proto;
    proto.getItem = function (k) { calls.push(['get', k]); return getItem.call(this, k); };
    proto.setItem = function (k, v) { calls.push(['set', k, String(v)]); return setItem.call(this, k, v); };
    proto.removeItem = function (k) { calls.push(['removeItem', k]); return removeItem.call(this, k); };
    proto.clear = function () { calls.push(['clear']); return clear.call(this); };
    proto.key = function (i) { calls.push(['key']); return key.call(this, i); };
  });
}

export function storageCalls(page) {
  return page.evaluate(() => window.__storageCalls);
}

/**
 * Sets up a trap for injected markup: any element created by parsing text as markup, or any script
 * that runs from it, sets window.__pwned. Used as a stored or typed value.
 */
export const MARKUP = '<img src=x onerror="window.__pwned=1">&amp; <b>bold</b>';

/**
 * True once the trap's handler ran or an <img> or <b> exists in one of the elements with the given
 * ids, where the page shows stored or typed text.
 */
export async function markupWasParsed(page, ids) {
  await imagesSettled(page);
  return page.evaluate((ids) => Boolean(window.__pwned)
    || ids.some((id) => document.getElementById(id).querySelector('img, b') !== null), ids);
}

/** Colour tokens of the theme as the engine reports them in computed styles. */
export const RGB = Object.fromEntries(Object.entries(THEME).map(([name, hex]) => [name, rgb(hex)]));
