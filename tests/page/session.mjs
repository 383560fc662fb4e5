// One application per test file, restarted between tests: app.html loaded again in the same browser
// context is far cheaper than a new context, and page storage survives it exactly as it survives a restart.
import { before, after } from 'node:test';
import { openApp, restartWith } from './harness.mjs';
import { inPage } from './raw-strings.mjs';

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

/** Switches pages exactly as the sidebar button does (navTo sends it a click). */
export function goTo(page, id) {
  return inPage(page, (x) => navTo(x), id);
}

/** Replaces the page's random source with a constant from now on. */
export function setRandom(page, value) {
  return inPage(page, (x) => { Math.random = () => x; }, value);
}
