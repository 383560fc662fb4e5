// The real window on the desktop's accessibility bus (AT-SPI), as a screen reader meets it: the
// sidebar as a named navigation, and each page, reached by pressing its button through AT-SPI
// itself, as a region named by its sidebar label under the page title as heading.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import {
  findWindow, hostEnv, launchHost, makeProfile, startDisplay, startSessionBus, waitFor,
} from './lib/harness.mjs';

const run = promisify(execFile);
const probe = path.join(path.dirname(fileURLToPath(import.meta.url)), 'support/atspi-probe.py');

const PAGES = [
  ['仪表盘', '📊 仪表盘'], ['SOS求救', '🚨 SOS求救'], ['健康提醒', '⏰ 健康提醒'], ['风险评估', '📋 风险评估'],
  ['急救知识', '🆘 急救知识'], ['AI顾问', '🤖 AI健康顾问'], ['作息设置', '📅 作息设置'],
];

// The accessibility bus of a desktop session: its launcher registers on the session bus and starts
// the bus and the registry. A group of its own, so that all of it ends with the test.
async function startAccessibilityBus(env) {
  const launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'],
    { env, detached: true, stdio: 'ignore' });
  const exited = new Promise((resolve) => launcher.on('exit', resolve));
  await waitFor(async () => {
    try {
      const { stdout } = await run('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
        'org.a11y.Bus.GetAddress'], { env });
      return /unix:/.test(stdout);
    } catch { return false; }
  }, { timeout: 10000, what: 'the accessibility bus' });
  return {
    async stop() {
      try { process.kill(-launcher.pid, 'SIGTERM'); } catch { /* gone */ }
      await exited;
    },
  };
}

test('the window shows the navigation and each named page to the accessibility bus', async (t) => {
  const display = await startDisplay({ width: 1400, height: 900 });
  t.after(() => display.stop());
  const profile = await makeProfile();
  t.after(() => profile.remove());
  const bus = await startSessionBus(profile);
  t.after(() => bus.stop());
  // The toolkit's bridge to the bus stays on here: this is the one test that wants it.
  const env = hostEnv(display, profile, { ...bus.env, NO_AT_BRIDGE: undefined, GSETTINGS_BACKEND: 'memory' });
  const a11yBus = await startAccessibilityBus(env);
  t.after(() => a11yBus.stop());

  const host = launchHost({ display, profile, env: { ...bus.env, NO_AT_BRIDGE: undefined, GSETTINGS_BACKEND: 'memory' } });
  t.after(async () => { host.kill(); await host.exited; });
  await findWindow(display, { pid: host.pid, host });

  const { stdout } = await run('/usr/bin/python3', [probe, String(host.pid)], { env, timeout: 120000 });
  const report = JSON.parse(stdout);

  assert.equal(report.application, 'com.corvane.vimora');
  assert.deepEqual(report.navigation, {
    role: 'landmark', name: '功能导航', buttons: PAGES.map(([label]) => label),
  });
  assert.deepEqual(report.start, { regions: ['仪表盘'], headings: ['📊 仪表盘'] });
  assert.deepEqual(report.pages, PAGES.map(([label, title]) => ({ button: label, regions: [label], headings: [title] })));
  assert.equal(host.hasExited(), false, 'the host is still running');
});
