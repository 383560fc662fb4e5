// One application per test file, restarted between tests: a reload in the same browser context is
// far cheaper than a new context, and page storage survives it exactly as it survives a restart.
import { before, after } from 'node:test';
import { openApp } from './harness.mjs';
import { inPage } from './raw-strings.mjs';

const consoleListeners = new WeakMap();

/**
 * Restarts the application in the same browser context, with exactly `items` in page storage when
 * given (written before the document's script runs). Returns the console messages of the new run,
 * collected until the next restart.
 */
export async function restartWith(page, items) {
  if (items) {
    await inPage(page, (entries) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, items);
  }
  const messages = [];
  const listener = (msg) => messages.push(`${msg.type()}: ${msg.text()}`);
  if (consoleListeners.has(page)) page.off('console', consoleListeners.get(page));
  consoleListeners.set(page, listener);
  page.on('console', listener);
  await page.reload();
  return messages;
}

/**
 * Opens the application once for the calling file (harness options as for openApp) and returns
 * `fresh(storage)`, which restarts it with exactly `storage` in page storage and gives
 * { page, errors, logged }: the page, its uncaught errors and its console messages since the restart.
 */
export function sharedApp(options) {
  let app;
  before(async () => { app = await openApp(undefined, options); });
  after(async () => { await app?.context.close().catch(() => {}); });
  return {
    async fresh(storage = {}) {
      app.errors.length = 0;
      const logged = await restartWith(app.page, storage);
      return { page: app.page, errors: app.errors, logged };
    },
  };
}

/** Every item of page storage as a plain object: the harness's storageOf. */
export { storageOf as storedItems } from './harness.mjs';

/** State of the single toast element. */
export function toastState(page) {
  return inPage(page, () => {
    const el = document.getElementById('toast');
    return { text: el.textContent, className: el.className, shown: getComputedStyle(el).display !== 'none' };
  });
}

/** Switches pages exactly as the sidebar button does (navTo sends it a click). */
export function goTo(page, id) {
  return inPage(page, (x) => navTo(x), id);
}

/** Replaces the page's random source with a constant from now on. */
export function setRandom(page, value) {
  return inPage(page, (x) => { Math.random = () => x; }, value);
}
