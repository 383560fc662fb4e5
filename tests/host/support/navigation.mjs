// Whether a navigation of the application document was refused, told from the page without a fixed
// wait. The host answers a view's navigations one at a time, in the order they are asked for, and
// the engine lets a document go (its beforeunload event) as soon as a navigation of it is let
// through. So once a frame of the application's own origin, asked for after a navigation, has
// loaded, that navigation has had its answer: the document has stayed, or it has started to leave.

/** Counts from now on the times the session's document starts to leave (window.__leaving). */
export function watchLeaving(session) {
  return session.execute(() => {
    window.__leaving = 0;
    if (window.__leavingWatched) return;
    window.__leavingWatched = true;
    addEventListener('beforeunload', () => { window.__leaving += 1; });
  });
}

/**
 * Waits until every navigation the document has asked for so far has had the host's answer, and
 * returns how many times the document has started to leave since watchLeaving (or says that another
 * document has already taken its place). The frame is asked for in a task of its own, after any
 * navigation the document had scheduled (a location change, a submission, a refresh) has asked
 * first. A document that leaves meanwhile fails the script.
 */
export function navigationsAnswered(session) {
  return session.executeAsync(() => new Promise((resolve) => {
    setTimeout(() => {
      const fence = Object.assign(document.createElement('iframe'), { src: 'vimora://app/app.html?fence' });
      fence.onload = () => {
        fence.remove();
        resolve(window.__leavingWatched ? window.__leaving : 'another document, already in its place');
      };
      document.body.append(fence);
    }, 0);
  }));
}
