import http from 'node:http';
import { teardown } from '../lib/harness.mjs';

// A local server that stands in for the network: it records every request that reaches it, and
// answers with a document that tells its parent whether it has the page bridge. Closed at the end
// of test t. → { base, hits }
export async function startRecorder(t) {
  const hits = [];
  const server = http.createServer((request, response) => {
    hits.push(`${request.method} ${request.url}`);
    response.setHeader('content-type', 'text/html');
    response.end('<script>parent.postMessage(typeof vimoraHost, "*")</script>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  teardown(t, () => new Promise((resolve) => server.close(resolve)));
  return { base: `http://127.0.0.1:${server.address().port}`, hits };
}

// Page script that tries every kind of load a page can start itself, towards `base` (a local
// recording server), then fetches the application's own /index.html. Run it in the page (through
// a session's executeAsync or a probe's run). It waits for each load to end (its error, load or close
// event; a request that reached the recorder was recorded before its answer came back), and answers
// how each ended and "<status> <length>" of that own fetch. A beacon has no end to wait for, so it
// must be refused outright: one that leaves the page could reach the recorder after any wait.
export async function tryTheNetworkInPage(base) {
  const ended = (target, events) => new Promise((resolve) => {
    for (const event of events) target.addEventListener(event, () => resolve(event), { once: true });
  });
  const image = new Image();
  const imageEnd = ended(image, ['error', 'load']);
  image.src = `${base}/image`;
  const script = Object.assign(document.createElement('script'), { src: `${base}/script` });
  const scriptEnd = ended(script, ['error', 'load']);
  document.head.append(script);
  const fetched = await fetch(`${base}/fetch`, { mode: 'no-cors' }).then(() => 'answered', () => 'failed');
  const beacon = navigator.sendBeacon(`${base}/beacon`, 'x') ? 'sent' : 'refused';
  let socket = 'refused';
  try {
    const ws = new WebSocket(`${base.replace('http', 'ws')}/socket`);
    // A refused socket reports only its error; one that reached a server is closed after it.
    socket = await ended(ws, ['error', 'close']);
  } catch { /* refused outright */ }
  const outcomes = `image:${await imageEnd} script:${await scriptEnd} fetch:${fetched} beacon:${beacon} socket:${socket}`;
  script.remove();
  const response = await fetch('/index.html');
  return `${response.status} ${(await response.text()).length} ${outcomes}`;
}

// What tryTheNetworkInPage answers after its own fetch's "<status> <length>" when every load was
// stopped before it left the page.
export const NOTHING_LEFT = 'image:error script:error fetch:failed beacon:refused socket:error';
