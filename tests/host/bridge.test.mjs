// The page bridge, the private origin and the view's policies, seen from inside the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { countWindows, sharedSession, sleep, waitFor } from './lib/harness.mjs';
import { sendThroughBridge } from './support/bridge.mjs';
import { navigationsAnswered, watchLeaving } from './support/navigation.mjs';

const dist = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../dist');
const shared = sharedSession();

test('the window shows app.html on the private origin with a frozen bridge', async () => {
  assert.equal(await shared.session.url(), 'vimora://app/app.html');
  assert.deepEqual(await shared.session.execute(() => {
    const host = window.vimoraHost;
    window.vimoraHost = null;
    const deleted = delete window.vimoraHost;
    return [typeof host.close, Object.isFrozen(host), window.vimoraHost === host, deleted];
  }), ['function', true, true, false]);
});

test('the bridge is installed in the top document only', async () => {
  assert.equal(await shared.session.executeAsync(() => new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.src = 'vimora://app/app.html';
    frame.onload = () => { resolve(typeof frame.contentWindow.vimoraHost); frame.remove(); };
    document.body.append(frame);
  })), 'undefined');
});

test('requests other than close are refused and the window stays open', async () => {
  for (const request of ['open', 'close ', 'CLOSE', '', { close: true }, 1, null]) {
    await assert.rejects(sendThroughBridge(shared.session, request), /refused/, `request ${JSON.stringify(request)}`);
  }
  // Carriers that are not a request at all are dropped without an answer.
  await shared.session.execute(() => {
    for (const detail of ['close', '{"id":1', 'null', 7, { id: 1, body: 'close' }]) {
      document.dispatchEvent(new CustomEvent('vimora-host-request', { detail }));
    }
  });
  // A request sent after them is answered only once the host has handled them: in order.
  await assert.rejects(sendThroughBridge(shared.session, 'open'), /refused/);
  assert.equal(await countWindows(shared.display), 1);
  assert.equal(await shared.session.execute(() => 1 + 1), 2);
});

test('the store answers fetches with the documents, the origin and no content policy', async () => {
  const app = await readFile(path.join(dist, 'app.html'), 'utf8');
  const index = await readFile(path.join(dist, 'index.html'), 'utf8');
  const answers = await shared.session.executeAsync(async (paths) => Promise.all(paths.map(async (p) => {
    const response = await fetch(p);
    return {
      status: response.status,
      type: response.headers.get('content-type'),
      origin: response.headers.get('access-control-allow-origin'),
      policy: response.headers.get('content-security-policy'),
      body: await response.text(),
    };
  })), ['/', '/app', '/app.html?x=1', '/APP.HTML', '/a/b/c', '/app%2Ehtml']);
  const expected = [index, app, app, index, index, app];
  answers.forEach((answer, i) => {
    assert.deepEqual(answer, { status: 200, type: 'text/html', origin: 'vimora://app', policy: null, body: expected[i] });
  });
});

test('navigations away from the private origin and new windows are refused', async () => {
  await shared.session.execute(() => { window.__stay = 'here'; });
  for (const target of ['file:///etc/hostname', 'https://example.com/', 'vimora://other/app.html', 'about:blank']) {
    await watchLeaving(shared.session);
    await shared.session.execute((url) => { location.href = url; }, target);
    assert.equal(await navigationsAnswered(shared.session), 0, `${target}: the document never started to leave`);
    assert.equal(await shared.session.execute(() => `${location.href} ${window.__stay}`), 'vimora://app/app.html here', target);
  }
  assert.equal(await shared.session.execute(() => window.open('vimora://app/app.html')), null);
  await sleep(300);
  assert.equal(await countWindows(shared.display), 1);
});

test('a navigation to the root comes back to app.html', async () => {
  // The marker tells the document navigated from (which already is app.html) from the one it led to.
  await shared.session.execute(() => { window.__before = true; location.href = 'vimora://app/'; });
  await waitFor(async () => {
    try {
      return (await shared.session.execute(() => `${location.href} ${document.readyState} ${window.__before}`)) === 'vimora://app/app.html complete undefined';
    } catch { return false; }
  }, { timeout: 10000, what: 'a new document at app.html' });
});

test('permission requests are denied', async () => {
  assert.deepEqual(await shared.session.executeAsync(async () => [
    await new Promise((resolve) => navigator.geolocation.getCurrentPosition(() => resolve('granted'), (e) => resolve(e.code))),
    await Notification.requestPermission(),
    (await navigator.permissions.query({ name: 'geolocation' })).state,
  ]), [1, 'denied', 'denied']);
});

// Last: it ends the host. Both requests leave in one task, so the second reaches the host while
// the first is closing the window (or once it is gone): it must neither crash the host nor make it
// report anything, and the exit is the ordinary one. The host's standard error reaches the
// driver's log.
test('close requests close the window; a second one while closing changes nothing', async () => {
  const logged = shared.session.driverLog().length;
  const status = await shared.session.exitAfter(() => shared.session.execute(() => {
    setTimeout(() => { window.vimoraHost.close(); window.vimoraHost.close(); }, 0);
  }));
  assert.deepEqual(status, { code: 0 });
  assert.equal(shared.session.driverLog().slice(logged), '', 'nothing reported on the way out');
});
