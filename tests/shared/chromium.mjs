// The Chromium the browser suites drive: Debian's headless build of it (chromium-headless-shell),
// the same engine as the chromium package without the browser's own windowing and UI layers. Six
// files of the page suite, both builds in turn, twice, the machine otherwise idle: 126 and 119
// processor-seconds (87 and 83 s) in it, against 209 and 186 (126 and 113 s) in the full browser;
// every test of both suites passes in it. CHROMIUM_BIN names another build, such as /usr/bin/chromium.
import { chromium } from 'playwright-core';

const CHROMIUM_BIN = process.env.CHROMIUM_BIN || '/usr/bin/chromium-headless-shell';

/** A Chromium for a browser suite, with `args` after the suites' own. */
export function launchChromium(args = []) {
  return chromium.launch({ executablePath: CHROMIUM_BIN, args: ['--disable-quic', '--disable-gpu', ...args] });
}
