// The accessibility bus of a desktop session, for tests of what a screen reader meets: its launcher
// registers on the session bus (env: a session bus's environment) and starts the bus and the
// registry. A group of its own, so that all of it ends with stop().
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from '../lib/harness.mjs';

const run = promisify(execFile);

export async function startAccessibilityBus(env) {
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
