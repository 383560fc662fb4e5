// The Chromium the browser suites drive: Debian's headless build of it (chromium-headless-shell),
// the same engine as the chromium package without the browser's own windowing and UI layers. The
// page suite spent less than half the processor time in it (one run each, the machine otherwise
// idle: 218 against 486 processor-seconds), and nothing the suites look at differs. CHROMIUM_BIN
// names another build, such as the full browser, /usr/bin/chromium.
import { chromium } from 'playwright-core';

export const CHROMIUM_BIN = process.env.CHROMIUM_BIN || '/usr/bin/chromium-headless-shell';

/** A Chromium for a browser suite, with `args` after the suites' own. */
export function launchChromium(args = []) {
  return chromium.launch({ executablePath: CHROMIUM_BIN, args: ['--disable-quic', '--disable-gpu', ...args] });
}
