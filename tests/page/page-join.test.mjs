// The join of page/ into the one served document: the contents block of page/app.html is the
// join's table, so a part it names that is not there, or a file of page/ it does not name, stops
// the join instead of leaving a document without (or with an unreviewed) part.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { joinPage } from '../shared/joined-page.mjs';

const pageDir = fileURLToPath(new URL('../../page', import.meta.url));

function copyOfPage(t) {
  const dir = mkdtempSync(path.join(tmpdir(), 'vimora-page-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  cpSync(pageDir, path.join(dir, 'page'), { recursive: true });
  return { page: path.join(dir, 'page'), output: path.join(dir, 'app.html') };
}

function joinFails(where, pattern) {
  assert.throws(() => joinPage(where), (e) => pattern.test(String(e.stderr)), `expected ${pattern}`);
}

test('every part the contents block lists is joined in once, in its order, and every file of page/ is a part', (t) => {
  const where = copyOfPage(t);
  joinPage(where);
  const document = readFileSync(where.output, 'utf8');
  const frame = readFileSync(path.join(pageDir, 'app.html'), 'utf8');
  const listed = [...frame.matchAll(/^\/\/ {3}([a-z_-]+\.js) /gm)].map((m) => m[1]);
  assert.deepEqual(new Set([...listed, 'app.html', 'style.css']), new Set(readdirSync(pageDir)));
  let from = document.indexOf('<script>');
  for (const name of listed) {
    const text = readFileSync(path.join(pageDir, name), 'utf8');
    const at = document.indexOf(text, from);
    assert.ok(at > from, `${name} joined after the parts before it`);
    assert.equal(document.indexOf(text, at + 1), -1, `${name} joined once`);
    from = at + text.length;
  }
  assert.ok(from <= document.indexOf('</script>'), 'the parts inside the script element');
  const style = readFileSync(path.join(pageDir, 'style.css'), 'utf8');
  assert.ok(document.indexOf(style) > document.indexOf('<style>') && document.indexOf(style) < document.indexOf('</style>'));
});

test('a part the contents block lists but page/ lacks stops the join', (t) => {
  const where = copyOfPage(t);
  rmSync(path.join(where.page, 'chat.js'));
  joinFails(where, /lists chat\.js, which page\/\s+does\s+not\s+hold/);
});

test('a file of page/ the contents block does not list stops the join', (t) => {
  const where = copyOfPage(t);
  writeFileSync(path.join(where.page, 'extra.js'), 'function extra() {}\n');
  joinFails(where, /page\/extra\.js\s+is\s+not\s+in\s+the\s+contents\s+block/);
});
