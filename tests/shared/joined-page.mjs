// The application document as the host serves it, dist/app.html, is joined from page/ by the
// build. A suite or script that reads it without a build joins it first, by the same CMake script,
// so that it never reads a stale or missing document. The join writes nothing when the bytes stay.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

export const JOIN_SCRIPT = fileURLToPath(new URL('../../tools/join_page.cmake', import.meta.url));
export const JOINED_PAGE = fileURLToPath(new URL('../../dist/app.html', import.meta.url));

/** Joins page/ into dist/app.html (or into `output`, from the parts in `page`); throws on a failed join. */
export function joinPage({ page, output } = {}) {
  const defines = [];
  if (page) defines.push(`-DPAGE=${page}`);
  if (output) defines.push(`-DOUTPUT=${output}`);
  return execFileSync('cmake', [...defines, '-P', JOIN_SCRIPT], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}
