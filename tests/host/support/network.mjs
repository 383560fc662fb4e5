// Page script that tries every kind of load a page can start itself, towards `base` (a local
// recording server), then fetches the application's own /index.html. Run it in the page (through
// a session's executeAsync or a probe's run); it answers "<status> <length>" of that own fetch.
export async function tryTheNetworkInPage(base) {
  new Image().src = `${base}/image`;
  const script = Object.assign(document.createElement('script'), { src: `${base}/script` });
  document.head.append(script);
  await fetch(`${base}/fetch`, { mode: 'no-cors' }).catch(() => {});
  navigator.sendBeacon(`${base}/beacon`, 'x');
  try { new WebSocket(`${base.replace('http', 'ws')}/socket`); } catch { /* refused outright */ }
  await new Promise((resolve) => setTimeout(resolve, 1500));
  script.remove();
  const response = await fetch('/index.html');
  return `${response.status} ${(await response.text()).length}`;
}
