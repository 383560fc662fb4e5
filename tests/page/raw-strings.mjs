// Moving arbitrary strings between the tests and the page, lone surrogates included.
// The DevTools protocol carries UTF-8, which cannot hold a lone surrogate, so strings cross it as
// ASCII-only JSON literals and are decoded on the far side.

/** A JSON literal of `value` with every character outside ASCII written as a \u escape. */
export function asciiJson(value) {
  return JSON.stringify(value).replace(/[\u007f-\uffff]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

/**
 * Runs `fn` in the page with `args` and returns its (awaited) result, all strings intact.
 * `fn` must not close over test variables: only its source text reaches the page. It runs as a
 * script evaluation, so a content security policy of the document does not get in its way.
 */
export async function inPage(page, fn, ...args) {
  const call = `(${fn})(${args.map(asciiJson).join(',')})`;
  const json = await page.evaluate(`(async () => JSON.stringify(await ${call}))()`);
  return json === undefined ? undefined : JSON.parse(json);
}

export function isWellFormed(s) {
  return !/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(s);
}

/**
 * Puts `text` into a text field as a user's edit would: through the engine's text insertion when the
 * text can cross the protocol, otherwise by setting the value and sending the input event that
 * typing sends.
 */
export async function enterText(page, selector, text) {
  if (isWellFormed(text)) {
    await page.locator(selector).fill(text);
    return;
  }
  await inPage(page, (sel, t) => {
    const field = document.querySelector(sel);
    field.focus();
    field.value = t;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, selector, text);
}

/** Every item of page storage as a plain object. */
export function storedItems(page) {
  return inPage(page, () => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
}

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

/** State of the single toast element. */
export function toastState(page) {
  return inPage(page, () => {
    const el = document.getElementById('toast');
    return { text: el.textContent, className: el.className, shown: getComputedStyle(el).display !== 'none' };
  });
}

/** Shows a page the way its sidebar button does. */
export async function showPage(page, id) {
  await page.locator(`.nav-item[data-page="${id}"]`).click();
}
