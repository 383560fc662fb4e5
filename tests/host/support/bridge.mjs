// The page's side of the bridge, for requests the page itself never sends.

/**
 * Sends a request with any body (not only the close that vimoraHost.close() sends) on the
 * application document, as the bridge's page side carries it to the bridge's own script world.
 * Resolves with 'accepted', or rejects with the host's answer. The host answers requests in the
 * order they reach it, so an answer also tells that every request sent before has been handled.
 */
export function sendThroughBridge(session, body) {
  return session.executeAsync((b) => new Promise((resolve, reject) => {
    const id = `test ${Math.random()}`;
    document.addEventListener('vimora-host-answer', function listen(event) {
      const answer = JSON.parse(event.detail);
      if (answer.id !== id) return;
      document.removeEventListener('vimora-host-answer', listen);
      if (answer.error === null) resolve('accepted'); else reject(new Error(answer.error));
    });
    document.dispatchEvent(new CustomEvent('vimora-host-request', { detail: JSON.stringify({ id, body: b }) }));
  }), body);
}
