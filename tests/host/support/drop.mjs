// A file manager's drop on the window, followed in the page to its end.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from '../lib/harness.mjs';
import { buildHelper } from './probe.mjs';

const run = promisify(execFile);

/**
 * Drops `data` (as `type`, by default text/uri-list) on the window at (x, y) through the XDND
 * protocol, and waits until the page has had it: it has seen the drag come in, and either the
 * engine finished the drop (it answers the file manager only once it has handed the drop on to the
 * page, so any later script runs after it) or the page has seen the drag leave, as a refused one
 * ends. `page(fn, ...args)` runs a script in the page. Returns the helper's account:
 * "status=… requests=… finished=…".
 */
export async function dropOnWindow({ display, windowId, page }, x, y, data, type) {
  await page(() => {
    window.__dragEvents = [];
    if (window.__dragWatched) return;
    window.__dragWatched = true;
    for (const name of ['dragenter', 'dragleave', 'drop']) {
      document.addEventListener(name, () => window.__dragEvents.push(name), true);
    }
  });
  const { stdout } = await run(await buildHelper('xdnd-drop'), [windowId, String(x), String(y), data, ...(type ? [type] : [])],
    { env: { ...process.env, ...display.env } });
  const finished = /finished=accept/.test(stdout);
  await waitFor(async () => {
    try {
      return await page((done) => !window.__dragWatched
        || (window.__dragEvents.includes('dragenter') && (done || ['drop', 'dragleave'].includes(window.__dragEvents.at(-1)))), finished);
    } catch {
      return false;  // a document on its way in
    }
  }, { timeout: 10000, what: `the page to have the drop of ${data}` });
  return stdout.trim();
}
