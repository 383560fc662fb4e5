// Moving arbitrary strings between the tests and the page, lone surrogates included.
// The DevTools protocol carries UTF-8, which cannot hold a lone surrogate, so strings cross it as
// ASCII-only JSON literals and are decoded on the far side.

/** A JSON literal of `value` with every character outside ASCII written as a \u escape. */
export function asciiJson(value) {
  if (value === undefined) return 'undefined';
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
 * Puts `text` into a text field as an edit leaves it: the value set, the input event sent. Strings
 * that a protocol round trip would damage arrive intact this way, and no wait for the field's
 * animations is needed; the suites use the engine's own typing where keys themselves matter.
 */
export async function enterText(page, selector, text) {
  await inPage(page, (sel, t) => {
    const field = document.querySelector(sel);
    field.focus();
    field.value = t;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, selector, text);
}
