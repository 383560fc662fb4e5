// Isolation of the real host: the page bridge only in the application's own document, no
// navigation away from the private origin (scripted, followed, submitted or dropped), no network
// connection while the pages are used, and no developer tools in the release build.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdtemp, readdir, readFile, rename, rm, stat, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import {
  countWindows, findWindow, makeProfile, releaseBin, requireBuilt, sharedSession, sleep, startDisplay,
  startSession, teardown, waitFor, windowGeometry, xdotool,
} from './lib/harness.mjs';
import { sendThroughBridge } from './support/bridge.mjs';
import { dropOnWindow } from './support/drop.mjs';
import { navigationsAnswered, watchLeaving } from './support/navigation.mjs';
import { NOTHING_LEFT, startRecorder, tryTheNetworkInPage } from './support/network.mjs';
import { ADVISOR, PAGES as PAGE_TABLE } from '../shared/app-facts.mjs';
import { launchProbed } from './support/probe.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const PAGES = PAGE_TABLE.map((p) => p.id);

const shared = sharedSession({ display: { width: 1600, height: 1000 } });
let scratch;
before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'vimora-isolation-'));
});
after(async () => {
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// A marker that only the document it was set in has: gone after any navigation of the window.
const mark = () => shared.session.execute(() => { window.__marker = 'kept'; });
const stillOurs = () => shared.session.execute(() => `${location.href} ${window.__marker}`);
const OURS = 'vimora://app/app.html kept';

test('documents other than the application document get no bridge; foreign documents never load', async (t) => {
  const remote = await startRecorder(t);
  const report = '<script>parent.postMessage(typeof vimoraHost, "*")</script>';
  const local = path.join(scratch, 'local.html');
  await writeFile(local, report);
  await mark();
  const sources = {
    blank: {},
    data: { src: `data:text/html,${encodeURIComponent(report)}` },
    http: { src: `${remote.base}/frame` },
    file: { src: `file://${local}` },
    blob: 'blob',
    srcdoc: { srcdoc: report },
    sandboxed: { srcdoc: report, sandbox: 'allow-scripts' },
  };
  await watchLeaving(shared.session);
  await shared.session.execute(() => {
    window.__messages = [];
    window.addEventListener('message', (e) => window.__messages.push(e.data));
  });
  const seen = {};
  for (const [name, attributes] of Object.entries(sources)) {
    await shared.session.execute((a, text) => {
      const frame = document.createElement('iframe');
      frame.id = 'tried';
      const set = a === 'blob' ? { src: URL.createObjectURL(new Blob([text], { type: 'text/html' })) } : a;
      for (const [k, v] of Object.entries(set)) frame.setAttribute(k, v);
      document.body.append(frame);
    }, attributes, report);
    // Once a frame asked for after it has loaded, this frame's load has had the host's answer too; let
    // through, a document the engine makes itself or reads from this machine would be in by then, and
    // one from the network would have been asked of the recorder.
    assert.equal(await navigationsAnswered(shared.session), 0, `${name}: the document stays`);
    seen[name] = await shared.session.execute(() => {
      const frame = document.getElementById('tried');
      let state;
      // A refused load leaves the frame's first empty document, or an opaque stand-in for it.
      try { state = `${frame.contentWindow.location.href} bridge:${typeof frame.contentWindow.vimoraHost}`; } catch { state = 'opaque'; }
      frame.remove();
      return state;
    });
  }
  Object.assign(seen, await shared.session.execute((urls) => ({
    messages: window.__messages,
    opened: urls.map((url) => window.open(url)),
  }), ['about:blank', 'data:text/html,x', sources.http.src, sources.file.src]));
  assert.equal(seen.blank, 'about:blank bridge:undefined', 'a same-origin empty frame has no bridge');
  for (const name of ['data', 'http', 'file', 'blob', 'srcdoc', 'sandboxed']) {
    assert.match(seen[name], /^(about:blank bridge:undefined|opaque)$/, name);
  }
  assert.deepEqual(seen.messages, [], 'no foreign document ran');
  assert.deepEqual(seen.opened, [null, null, null, null], 'no window opened');
  assert.deepEqual(remote.hits, [], 'nothing was fetched for a frame or a window');
  await sleep(300);
  assert.equal(await countWindows(shared.display), 1);
  assert.equal(await stillOurs(), OURS);
});

test('links, forms, location changes and refreshes to file:, http: and data: leave the document in place', async () => {
  await mark();
  const targets = ['file:///etc/hostname', 'http://127.0.0.1:9/', 'data:text/html,<title>away</title>'];
  const ways = {
    // A real click on a link: the pointer goes through the driver, as a user's would.
    async link(url) {
      await shared.session.execute((u) => {
        const a = Object.assign(document.createElement('a'), { id: 'away', href: u, textContent: 'away' });
        a.style.cssText = 'position:fixed;left:300px;top:300px;z-index:9999;font-size:40px';
        document.body.append(a);
      }, url);
      await shared.session.click('#away');
      // Gone with its document where the click led on (the control below).
      await shared.session.execute(() => document.getElementById('away')?.remove()).catch(() => {});
    },
    form: (url) => shared.session.execute((u) => {
      const form = Object.assign(document.createElement('form'), { action: u, method: 'get' });
      document.body.append(form);
      form.submit();
    }, url),
    replace: (url) => shared.session.execute((u) => location.replace(u), url),
    refresh: (url) => shared.session.execute((u) => {
      const meta = Object.assign(document.createElement('meta'), { httpEquiv: 'refresh', content: `0;url=${u}` });
      document.head.append(meta);
    }, url),
  };
  for (const [way, go] of Object.entries(ways)) {
    for (const url of targets) {
      await watchLeaving(shared.session);
      await go(url);
      assert.equal(await navigationsAnswered(shared.session), 0, `${way} to ${url}: the document never started to leave`);
      assert.equal(await stillOurs(), OURS, `${way} to ${url}`);
    }
    await shared.session.execute(() => document.querySelectorAll('head meta[http-equiv="refresh"]').forEach((m) => m.remove()));
    // Control: the same way to an address of the application's own origin leads the window on, so
    // each refusal above answered a navigation that was asked for.
    const own = `vimora://app/app.html?${way}`;
    await go(own);
    await waitFor(async () => {
      // A form sent by GET puts its own (empty) query in place of the address's.
      try { return await shared.session.execute(() => location.href.startsWith('vimora://app/app.html?') && window.__marker === undefined); } catch { return false; }
    }, { timeout: 10000, what: `the control: ${way} to ${own}` });
    await shared.session.execute(() => location.replace('vimora://app/app.html'));
    await waitFor(async () => {
      try { return (await shared.session.execute(() => `${location.href} ${document.readyState}`)) === 'vimora://app/app.html complete'; } catch { return false; }
    }, { timeout: 10000, what: 'app.html again' });
    await mark();
  }
});

async function drop(uri) {
  const windowId = await findWindow(shared.display);
  return dropOnWindow({ display: shared.display, windowId, page: shared.session.execute }, 550, 400, uri);
}

test('a file dropped on the window does not replace the document', async () => {
  const file = path.join(scratch, 'dropped.html');
  await writeFile(file, '<!doctype html><title>dropped</title><script>document.title = "replaced"</script>');
  await mark();
  await shared.session.execute(() => {
    window.__dragged = [];
    document.addEventListener('dragenter', (e) => window.__dragged.push([...e.dataTransfer.types].join(',')));
  });
  // The engine takes the drag (status and data), and finishes the drop, yet the window stays.
  await watchLeaving(shared.session);
  assert.equal(await drop(`file://${file}`), 'status=accept requests=1 finished=accept');
  assert.equal(await navigationsAnswered(shared.session), 0, 'the document never started to leave');
  assert.equal(await stillOurs(), OURS);
  assert.ok((await shared.session.execute(() => window.__dragged)).some((t) => t.includes('text/uri-list')), 'the page saw the drag');

  // Control: the same drop of an address on the private origin does navigate the window, so the
  // refusal above is the host's doing and not a drop that never arrived.
  assert.equal(await drop('vimora://app/app.html?dropped'), 'status=accept requests=1 finished=accept');
  await waitFor(async () => {
    try { return (await shared.session.execute(() => `${location.href} ${window.__marker}`)) === 'vimora://app/app.html?dropped undefined'; } catch { return false; }
  }, { timeout: 10000, what: 'the control drop to navigate' });
});

// A frame's document is not the application document: the bridge is not installed in it and a
// request sent on its own document reaches nothing, whether the frame holds the initial empty
// document or a document of the private origin. What such a frame can do is reach the
// application document itself (`parent.document`): it shares the application's origin, and with
// it, by the web's own rules, the application's authority, as any script of the page does. The page
// makes no frames, and documents of any other origin never load in one (the first test above), so
// that is no way in for a foreign document; it is the control that the request sent on the frame's
// own document was a well-formed one.
test('a close request sent on a frame\'s own document does not reach the host; only the application document carries it', async () => {
  // A profile of its own: one engine per profile, as the program allows.
  const ownProfile = await makeProfile();
  const own = await startSession({ display: shared.display, profile: ownProfile });
  try {
    const seen = await own.executeAsync(async () => {
      const results = {};
      for (const [name, src] of [['blank', null], ['private', 'vimora://app/app.html']]) {
        const frame = document.createElement('iframe');
        frame.id = name;
        if (src) frame.src = src;
        // An empty frame has its document at once; a loaded one once its load event has fired.
        const loaded = src ? new Promise((resolve) => { frame.onload = resolve; }) : null;
        document.body.append(frame);
        await loaded;
        const child = frame.contentWindow;
        // The bridge's own carrier, used on the frame's document instead of the application's.
        child.document.dispatchEvent(new child.CustomEvent('vimora-host-request', {
          detail: JSON.stringify({ id: 1, body: 'close' }),
        }));
        results[name] = `${child.location.href} bridge:${typeof child.vimoraHost} handler:${typeof child.webkit?.messageHandlers?.vimora}`;
      }
      results.page = `handler:${typeof window.webkit?.messageHandlers?.vimora}`;
      return results;
    }).catch((e) => ({ gone: e.message }));
    // A request sent after them is answered once the host has handled any of them that reached it;
    // a close among them would have taken the window, and the answer with it.
    await assert.rejects(sendThroughBridge(own, 'open'), /refused/,
      `a later request answered, the window still there (${JSON.stringify(seen)})`);
    assert.deepEqual(seen, {
      blank: 'about:blank bridge:undefined handler:undefined',
      private: 'vimora://app/app.html bridge:undefined handler:undefined',
      page: 'handler:undefined',
    }, 'no frame has the bridge, and no world of the page sees the host\'s handler');
    // Control: the same request from the same frame, sent on the application document, closes it.
    assert.deepEqual(await own.exitAfter(() => own.execute(() => {
      const child = document.getElementById('private').contentWindow;
      setTimeout(() => child.parent.document.dispatchEvent(new child.CustomEvent('vimora-host-request', {
        detail: JSON.stringify({ id: 2, body: 'close' }),
      })), 0);
    })), { code: 0 });
  } finally {
    await own.close();
    await ownProfile.remove();
  }
});

// Script that somehow ran in the page (the page never parses stored or typed text as markup) still
// reaches nothing outside the private origin, while the page's own origin stays reachable.
// Every load the page starts itself, towards the recorder; answers what the page's own fetch got.
function tryTheNetwork(base) {
  return shared.session.executeAsync(tryTheNetworkInPage, base);
}

// The compiled rule lists in the profile's cache, by file name, with their modification times.
async function storedRuleLists() {
  const dir = path.join(shared.profile.cacheHome, 'com.corvane.vimora', 'content-rules');
  const names = await readdir(dir);
  return Object.fromEntries(await Promise.all(names.map(async (name) => [name, (await stat(path.join(dir, name))).mtimeMs])));
}

test('script in the page cannot reach the network, with the rules compiled, reused or compiled anew', async (t) => {
  const remote = await startRecorder(t);
  const ownIndex = `200 ${(await readFile(path.join(here, '../../dist/index.html'), 'utf8')).length} ${NOTHING_LEFT}`;
  const blocked = async (start) => {
    assert.equal(await tryTheNetwork(remote.base), ownIndex, start);
    assert.deepEqual(remote.hits, [], start);
  };

  await blocked('first start');
  const compiled = await storedRuleLists();
  const names = Object.keys(compiled);
  assert.equal(names.length, 1);
  assert.match(names[0], /^ContentRuleList-load-rules-[0-9a-f]{16}$/);

  shared.session = await shared.session.restart();
  await blocked('second start');
  assert.deepEqual(await storedRuleLists(), compiled, 'the stored list is loaded, not written again');

  // A list that an earlier build stored under another name is replaced by a fresh compile.
  const dir = path.join(shared.profile.cacheHome, 'com.corvane.vimora', 'content-rules');
  await rename(path.join(dir, names[0]), path.join(dir, 'ContentRuleList-load-rules'));
  shared.session = await shared.session.restart();
  await blocked('start after an earlier build');
  await waitFor(async () => String(Object.keys(await storedRuleLists())) === names[0], { what: 'only the current list to remain' });
});

// Where the page's controls are, in window coordinates: the layout of both builds is the same.
async function controlPositions() {
  return shared.session.execute((pages) => {
    const centre = (el) => { const r = el.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; };
    const at = {};
    for (const page of pages) {
      navTo(page);
      at[page] = centre(document.querySelector(`.nav-item[data-page="${page}"]`));
      if (page === 'sos') Object.assign(at, { sosBtn: centre(document.getElementById('sosBtn')),
        contact: centre(document.getElementById('emergencyContact')), saveContact: centre(document.querySelector('#page-sos .btn-save')) });
      if (page === 'quiz') at.firstOption = centre(document.querySelector('#quizOpts .quiz-opt'));
      if (page === 'knowledge') at.firstGuide = centre(document.querySelector('.kb-card'));
      if (page === 'chat') at.chatInput = centre(document.getElementById('chatInput'));
    }
    navTo('dashboard');
    return at;
  }, PAGES);
}

test('a run through all seven pages of the release build opens no network connection', async (t) => {
  // Tracing needs ptrace, which some sandboxes withhold; say so rather than fail on the sandbox.
  const tracing = await run('strace', ['-f', '-qq', '-o', '/dev/null', 'true']).then(() => null, (e) => e.stderr || e.message);
  if (tracing) { t.skip(`strace cannot trace here: ${tracing.trim()}`); return; }
  const at = await controlPositions();
  // A display of its own, where the release build's window is the only one.
  const display = await startDisplay({ width: 1600, height: 1000 });
  teardown(t, () => display.stop());
  const log = path.join(scratch, 'strace.log');
  const traced = path.join(scratch, 'traced-host');
  requireBuilt(releaseBin);
  await writeFile(traced, `#!/bin/sh\nexec strace -f -qq -e trace=socket,connect,bind,sendto,sendmsg -o '${log}' '${releaseBin}'\n`);
  await chmod(traced, 0o755);
  const releaseProfile = await makeProfile();
  // The probe only reads the page's state, so that each step is seen to have done what it should.
  const host = await launchProbed({ bin: traced, display, profile: releaseProfile });
  teardown(t, async () => { host.killGroup(); await host.exited; await releaseProfile.remove(); });

  const windowId = await findWindow(display, { pid: host.pid, host });
  await host.whenLoaded(1);
  await host.run(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const click = (x, y) => xdotool(display, 'mousemove', '--window', windowId, x, y, 'click', '1');
  const until = (what, fn, ...args) => waitFor(() => host.run(fn, ...args), { what });
  const toastSays = (text) => until(`the toast "${text}"`, (t) => document.getElementById('toast').textContent.includes(t), text)
    .catch(async (e) => { e.message += `; the page: ${JSON.stringify(await host.run(() => [document.getElementById('toast').textContent, document.getElementById('sosCount').textContent, document.activeElement.id]))}`; throw e; });
  for (const page of PAGES) {
    await click(...at[page]);
    await until(`the ${page} page`, (p) => document.querySelector('.page.active').id === `page-${p}`, page);
    if (page === 'sos') {
      await click(...at.contact);
      await until('the contact field to take the focus', () => document.activeElement?.id === 'emergencyContact');
      await xdotool(display, 'type', '--delay', '20', '13800138000');
      // Typed keys reach the page in their own time; the click on the button must come after them.
      await until('the typed number', () => document.getElementById('emergencyContact').value === '13800138000');
      await click(...at.saveContact);
      await toastSays('联系人已保存');
      assert.equal(await host.run(() => localStorage.getItem('emergencyContact')), '13800138000');
      await xdotool(display, 'mousemove', '--window', windowId, ...at.sosBtn, 'mousedown', '1');
      await toastSays('SOS 已触发');
      await xdotool(display, 'mouseup', '1');
      assert.equal(await host.run(() => document.getElementById('toast').textContent), '🚨 SOS 已触发！拨打120 · 通知联系人 13800138000');
    }
    if (page === 'quiz') {
      for (let q = 1; q <= 8; q += 1) {
        await click(...at.firstOption);
        // The next question, or after the last one the result.
        await until(`answer ${q}`, (n) => (n < 8 ? document.getElementById('quizProgress').textContent.startsWith(`第 ${n + 1}/`)
          : getComputedStyle(document.getElementById('quizResult')).display !== 'none'), q);
      }
      assert.ok(await host.run(() => localStorage.getItem('riskLevel')), 'the result was kept');
    }
    if (page === 'knowledge') {
      await click(...at.firstGuide);
      await until('the guide', () => document.getElementById('kbDetail').classList.contains('show'));
      await click(5, 5);
      await until('the guide to close', () => !document.getElementById('kbDetail').classList.contains('show'));
    }
    if (page === 'chat') {
      await click(...at.chatInput);
      // The keys go where the focus is once the click has reached the page.
      await until('the chat field to take the focus', () => document.activeElement?.id === 'chatInput');
      await xdotool(display, 'type', '--delay', '20', 'hello');
      await until('the typed message', () => document.getElementById('chatInput').value === 'hello');
      await xdotool(display, 'key', 'Return');
      await until('the reply', (reply) => [...document.querySelectorAll('#chatMsgs .chat-msg')].slice(-2).map((m) => m.textContent).join('|') === `hello|${reply}`, ADVISOR.fallback);
    }
  }
  await xdotool(display, 'windowfocus', '--sync', windowId);
  await xdotool(display, 'key', 'Escape');
  assert.deepEqual(await host.exited, { code: 0, signal: null });

  const calls = (await readFile(log, 'utf8')).split('\n').filter(Boolean);
  const inet = calls.filter((line) => /AF_INET6?\b|PF_INET6?\b/.test(line));
  const unix = calls.filter((line) => /^\d+ +connect\(.*AF_UNIX/.test(line));
  const processes = new Set(calls.map((line) => line.split(' ')[0]));
  t.diagnostic(`strace: ${calls.length} socket calls in ${processes.size} processes, ${unix.length} AF_UNIX connects, ${inet.length} inet calls`);
  assert.ok(processes.size >= 3, 'the engine\'s helper processes were traced too');
  assert.deepEqual(inet, []);
});

test('the release build opens no developer tools, by key, by menu or by WebKit\'s inspector variables', async (t) => {
  // A display of its own: the keys go to the one window there, whatever ran before.
  const display = await startDisplay();
  teardown(t, () => display.stop());
  const releaseProfile = await makeProfile();
  const host = await launchProbed({
    display, profile: releaseProfile,
    env: { WEBKIT_INSPECTOR_HTTP_SERVER: '127.0.0.1:47123', WEBKIT_INSPECTOR_SERVER: '127.0.0.1:47124' },
  });
  teardown(t, async () => { host.killGroup(); await host.exited; await releaseProfile.remove(); });
  await host.whenLoaded(1);
  const windowId = await findWindow(display, { pid: host.pid, host });
  await host.run(() => {
    window.__keys = [];
    addEventListener('keydown', (e) => window.__keys.push(`${e.ctrlKey ? 'ctrl+' : ''}${e.shiftKey ? 'shift+' : ''}${e.key.toLowerCase()}`), true);
  });
  const keys = ['F12', 'ctrl+shift+i', 'ctrl+shift+c', 'ctrl+shift+j', 'ctrl+shift+k'];
  await xdotool(display, 'windowfocus', '--sync', windowId);
  for (const key of keys) await xdotool(display, 'key', key);
  const arrived = () => host.run(() => window.__keys.filter((k) => !/(^|\+)(control|shift)$/.test(k)));
  // Keys arrive in order: once the last is there, every one the page will see is.
  await waitFor(async () => (await arrived()).includes(keys.at(-1)), { timeout: 10000, what: 'the last key' }).catch(() => {});
  assert.deepEqual((await host.events()).filter((l) => l.startsWith('inspector')), [], 'the inspector was asked to open');
  assert.deepEqual(await arrived(), keys.map((k) => k.toLowerCase()), 'every key reached the page');
  assert.equal(await countWindows(display), 1, 'no inspector window');
  // The engine's own menu, before the program refuses it, has no way to the inspector either.
  await xdotool(display, 'mousemove', '--window', windowId, 600, 400, 'click', '3');
  assert.doesNotMatch(await host.waitForEvent(/^context-menu offered/), /inspect-element/);
  const { width, height } = await windowGeometry(display, windowId);
  assert.deepEqual({ width, height }, { width: 1100, height: 720 });
  for (const port of [47123, 47124]) {
    await assert.rejects(fetch(`http://127.0.0.1:${port}/`, { signal: AbortSignal.timeout(2000) }), undefined,
      `nothing listens on ${port}`);
  }
});
