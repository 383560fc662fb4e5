// The accessibility bus of a desktop session, for tests of what a screen reader meets: its launcher
// registers on the session bus (env: a session bus's environment) and starts the bus and the
// registry. A group of its own, so that all of it ends with stop().
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { hostEnv, startSessionBus, teardown, waitFor } from '../lib/harness.mjs';

const run = promisify(execFile);

export async function startAccessibilityBus(env) {
  const launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'],
    { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  let ended = null;
  launcher.stderr.on('data', (chunk) => { said += chunk; });
  const exited = new Promise((resolve) => launcher.on('exit', (code, signal) => { ended = signal ?? code; resolve(); }));
  const why = () => `${ended === null ? 'still running' : `ended with ${ended}`}; it said: ${JSON.stringify(said)}`;
  await waitFor(async () => {
    // A launcher that has ended will never register: say why at once.
    if (ended !== null) throw new Error(`the accessibility bus's launcher ${why()}`);
    try {
      const { stdout } = await run('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
        'org.a11y.Bus.GetAddress'], { env });
      return /unix:/.test(stdout);
    } catch { return false; }
  }, { timeout: 10000, what: 'the accessibility bus' }).catch((error) => {
    if (ended === null) error.message += ` (its launcher ${why()})`;
    throw error;
  });
  return {
    async stop() {
      try { process.kill(-launcher.pid, 'SIGTERM'); } catch { /* gone */ }
      await exited;
    },
  };
}

// A session bus and an accessibility bus for a host of test t on `display` with `profile`, both
// ended with the test; with `screenReader`, the bus says a screen reader is on, as it does on the
// desktop of a person who uses one. → { env: the whole environment (for the probe), extra: what a
// host launched with launchHost or launchProbed needs besides its usual one (the toolkit's bridge to
// the bus on, which the other tests turn off) }
export async function onTheAccessibilityBus(t, display, profile, { screenReader = false } = {}) {
  const bus = await startSessionBus(profile);
  teardown(t, () => bus.stop());
  const extra = { ...bus.env, NO_AT_BRIDGE: undefined, GSETTINGS_BACKEND: 'memory' };
  const env = hostEnv(display, profile, extra);
  const a11yBus = await startAccessibilityBus(env);
  teardown(t, () => a11yBus.stop());
  if (screenReader) {
    await run('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
      'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status', 'string:ScreenReaderEnabled',
      'variant:boolean:true'], { env });
  }
  return { env, extra };
}
