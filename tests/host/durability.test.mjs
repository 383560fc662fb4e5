// Durability of page storage in the real host. Every kind of setting the page saves (emergency
// contact, reminder settings, schedule, a finished assessment) is saved through the page's own
// controls, and then:
//   - the window is closed at once (Escape, or the page's own close request, in turn) and the
//     whole process group is killed the moment the host exits, as a desktop session does on a
//     fast quit: every value must be there next run; and once more with the engine's network
//     helper stalled through the last save and the quit, by Escape and by the close control;
//   - or, with the window still open, the whole process group is killed with SIGKILL one second
//     after the saves: how many runs keep every value is reported; the engine's network process
//     has written them to its SQLite store by then (10 of 10 measured, tests/RELIABILITY.md), so
//     every run must. No code of the host decides that delay, it is the engine's commit delay
//     against the machine's load, so only the long runs (tests/reliability/run-long.sh) do this;
//   - or SIGTERM comes to the host alone right after the saves, or to the whole group as when a
//     desktop session ends (given a few seconds) one second after them, in turn: every run must end
//     the host with 0 and keep every value. (A group-wide signal sooner also ends the engine's
//     helpers, which block no signal, and loses what the engine had not committed yet, as the
//     group SIGKILL does.)
// VIMORA_DURABILITY_RUNS (default 3), VIMORA_KILL_RUNS (default 0: skipped) and VIMORA_TERM_RUNS
// (default 3) set the repetitions; the documented long form is 50, 10 and 10.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import { isDeepStrictEqual, promisify } from 'node:util';
import { findWindow, makeProfile, sleep, startDisplay, startSession, teardown, xdotool } from './lib/harness.mjs';
import { buildHelper, helpersOf } from './support/probe.mjs';
import { STORAGE_KEYS as KEYS } from '../shared/app-facts.mjs';

const runHelper = promisify(execFile);

const QUIT_RUNS = Number(process.env.VIMORA_DURABILITY_RUNS || 3);
const KILL_RUNS = Number(process.env.VIMORA_KILL_RUNS || 0);
const TERM_RUNS = Number(process.env.VIMORA_TERM_RUNS || 3);
// The wait between the saves and the kill; shorter waits (VIMORA_KILL_DELAY_MS) measure how soon
// the engine has the values on disk, and are not expected to keep them all.
const KILL_DELAY_MS = Number(process.env.VIMORA_KILL_DELAY_MS ?? 1000);
// SIGKILL by default; SIGTERM (VIMORA_KILL_SIGNAL) is what ending a desktop session sends first.
const KILL_SIGNAL = process.env.VIMORA_KILL_SIGNAL || 'SIGKILL';
// The signals the host answers with its orderly way out.
const ENDING_SIGNALS = ['SIGTERM', 'SIGINT', 'SIGHUP'];
if (KILL_SIGNAL !== 'SIGKILL' && !ENDING_SIGNALS.includes(KILL_SIGNAL)) {
  throw new Error(`VIMORA_KILL_SIGNAL must be SIGKILL or one of ${ENDING_SIGNALS.join(', ')}, not ${KILL_SIGNAL}`);
}
// What a run promises for those knobs. An ending signal keeps every value whatever the delay, and
// so does SIGKILL once the engine has had a second to write. A SIGKILL sooner measures how soon that
// is: a value may be missing then, but a key never holds anything other than the value saved
// (every run starts from an empty profile).
const KEEPS_EVERY_VALUE = KILL_SIGNAL !== 'SIGKILL' || KILL_DELAY_MS >= 1000;

let display;
before(async () => { display = await startDisplay(); });
after(() => display?.stop());

const pick = (n) => Math.floor(Math.random() * n);
const two = (n) => String(n).padStart(2, '0');
const time = () => `${two(pick(24))}:${two(pick(60))}`;

// Each kind of setting, saved through the page: values go into the fields, the save is a click on
// the page's own button (or, for the assessment, its eight option buttons).
const savers = {
  async contact(session) {
    const contact = `1${String(pick(1e10)).padStart(10, '0')}`;
    await session.execute((v) => { document.getElementById('emergencyContact').value = v; }, contact);
    await session.click('#page-sos .btn-save');
  },
  async reminders(session) {
    await session.execute((values) => {
      for (const [id, v] of Object.entries(values)) document.getElementById(id).value = v;
    }, { remindInterval: String(15 + pick(106)), dndStart: time(), dndEnd: time() });
    await session.click('#page-reminders .btn-save');
  },
  async schedule(session) {
    await session.execute((values) => {
      for (const [id, v] of Object.entries(values)) document.getElementById(id).value = v;
    }, { schWorkStart: time(), schWorkEnd: time(), schSleep: time(), schWake: time(),
      schMode: ['normal', 'overtime', 'weekend'][pick(3)] });
    await session.click('#page-schedule .btn-save');
  },
  async assessment(session) {
    await session.execute(() => navTo('quiz'));
    for (let q = 0; q < 8; q += 1) {
      const count = await session.execute(() => document.querySelectorAll('#quizOpts .quiz-opt').length);
      await session.click(`#quizOpts .quiz-opt:nth-child(${1 + pick(count)})`);
    }
  },
};
const kinds = Object.keys(savers);

// Saves every kind, the one named by `last` at the end, and returns what the page then holds.
async function saveEverything(session, last) {
  for (const kind of [...kinds.filter((k) => k !== last), last]) {
    if (kind !== 'assessment') await session.execute((page) => navTo(page), { contact: 'sos', reminders: 'reminders', schedule: 'schedule' }[kind]);
    await savers[kind](session);
  }
  return session.execute((keys) => Object.fromEntries(keys.map((k) => [k, localStorage.getItem(k)])), KEYS);
}

// What the next run has: the stored values, and what the page shows of them at start-up.
async function restored(session) {
  return session.execute((keys) => ({
    stored: Object.fromEntries(keys.map((k) => [k, localStorage.getItem(k)])),
    shown: {
      contact: document.getElementById('savedContact').textContent,
      interval: document.getElementById('remindInterval').value,
      dnd: [document.getElementById('dndStart').value, document.getElementById('dndEnd').value],
      risk: document.getElementById('riskSummary').textContent,
      schedule: ['schWorkStart', 'schWorkEnd', 'schSleep', 'schWake', 'schMode'].map((id) => document.getElementById(id).value),
    },
  }), KEYS);
}

function expectedShown(saved) {
  const schedule = JSON.parse(saved.schedule);
  return {
    contact: `✅ ${saved.emergencyContact}`,
    interval: saved.remindInterval,
    dnd: [saved.dndStart, saved.dndEnd],
    risk: `${saved.riskLevel} · 得分 ${saved.riskScore}/24`,
    schedule: [schedule.workStart, schedule.workEnd, schedule.sleep, schedule.wake, schedule.mode],
  };
}

// The processes of this profile's session (driver, recorder, host, engine helpers) share one
// process group; it is found through the profile's data folder in their environment.
async function sessionProcessGroup(profile) {
  for (const pid of (await readdir('/proc')).filter((p) => /^\d+$/.test(p))) {
    try {
      const env = await readFile(`/proc/${pid}/environ`, 'latin1');
      if (!env.includes(`XDG_DATA_HOME=${profile.dataHome}\0`)) continue;
      const stat = await readFile(`/proc/${pid}/stat`, 'latin1');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
    } catch { /* gone, or not ours to read */ }
  }
  throw new Error('no process of the session found');
}

// The ways a person closes the window at once, taken in turn.
const QUITS = [
  ['Escape', (session) => session.pressKey(session.KEYS.Escape)],
  ['the page\'s close', (session) => session.execute(() => { setTimeout(() => window.vimoraHost.close(), 0); })],
];

test(`every kind of setting survives a fast quit with a group kill, ${QUIT_RUNS} of ${QUIT_RUNS} runs`, async (t) => {
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const failures = [];
  let saved = null;
  for (let run = 0; run <= QUIT_RUNS; run += 1) {
    const session = await startSession({ display, profile, killGroupOnExit: true });
    try {
      if (saved) {
        const next = await restored(session);
        const whole = isDeepStrictEqual(next.stored, saved) && isDeepStrictEqual(next.shown, expectedShown(saved));
        if (!whole) failures.push({ run: run - 1, quit: QUITS[(run - 1) % QUITS.length][0], saved, ...next });
      }
      if (run === QUIT_RUNS) break;
      saved = await saveEverything(session, kinds[run % kinds.length]);
      assert.ok(KEYS.every((k) => saved[k]), `run ${run}: every key saved`);
      // The window is gone before the action returns, so the driver may answer with an error.
      await QUITS[run % QUITS.length][1](session).catch(() => {});
      assert.deepEqual(await session.exited, { code: 0 });
    } finally {
      await session.close();
    }
  }
  t.diagnostic(`fast quit with group kill: ${QUIT_RUNS - failures.length} of ${QUIT_RUNS} runs kept every value`);
  assert.deepEqual(failures, []);
});

// A network helper slow to read what it is sent (a loaded machine) while the last setting is saved
// and the window is closed at once: the page's write goes to the helper directly, the close by the
// host, and the helper must not take the end of its session before the write. The helper is stopped
// before the save and let go STALL_MS after the quit; the quits are the two ways into the close
// (the page's request, and the window manager's for the close control).
const STALL_MS = 300;
const STALLED_QUITS = [
  ['Escape', (session) => session.pressKey(session.KEYS.Escape)],
  ['the close control', async () => {
    await runHelper(await buildHelper('wm-close'), [await findWindow(display)], { env: { ...process.env, ...display.env } });
  }],
];

test('a network helper that stalls through the last save and a fast quit still keeps the save: Escape, the close control', async (t) => {
  // Built now, so that the stall lasts STALL_MS after the close request and not a compiler's time.
  await buildHelper('wm-close');
  for (const [quit, close] of STALLED_QUITS) {
    const profile = await makeProfile();
    teardown(t, () => profile.remove());
    const contact = `1${String(pick(1e10)).padStart(10, '0')}`;
    let session = await startSession({ display, profile, killGroupOnExit: true });
    try {
      await session.execute(() => navTo('sos'));
      await session.execute((v) => { document.getElementById('emergencyContact').value = v; }, contact);
      const { network: helpers } = await helpersOf(Number((await xdotool(display, 'getwindowpid', await findWindow(display))).trim()));
      assert.notEqual(helpers.length, 0, 'a network helper runs');
      for (const pid of helpers) process.kill(pid, 'SIGSTOP');
      try {
        await session.click('#page-sos .btn-save');
        await close(session).catch(() => {});
        await sleep(STALL_MS);
      } finally {
        for (const pid of helpers) try { process.kill(pid, 'SIGCONT'); } catch { /* gone */ }
      }
      assert.deepEqual(await session.exited, { code: 0 }, quit);
    } finally {
      await session.close();
    }
    session = await startSession({ display, profile });
    try {
      assert.equal(await session.execute(() => localStorage.getItem('emergencyContact')), contact, quit);
    } finally {
      await session.close();
    }
  }
});

// Saves every kind, waits `delay` ms, sends `signal` to the whole process group or, where
// `toHostAlone(run)` says so, to the host alone, and counts the runs whose next start finds every
// value. An ending signal must also end the host with 0: those that did not are in `endings`.
async function signalRuns(t, signal, delay, runs, toHostAlone = () => false) {
  let kept = 0;
  const lost = [];
  const endings = [];
  for (let run = 0; run < runs; run += 1) {
    const profile = await makeProfile();
    try {
      let session = await startSession({ display, profile });
      const saved = await saveEverything(session, kinds[run % kinds.length]);
      await sleep(delay);
      const group = await sessionProcessGroup(profile);
      const alone = toHostAlone(run);
      if (alone) process.kill(Number((await xdotool(display, 'getwindowpid', await findWindow(display))).trim()), signal);
      else process.kill(-group, signal);
      if (signal !== 'SIGKILL') {
        const status = await Promise.race([session.exited, sleep(15000).then(() => 'still running')]);
        if (!isDeepStrictEqual(status, { code: 0 })) endings.push({ run, alone, status });
        // A session that ends with SIGTERM gives programs a few seconds before it kills what is left.
        if (!alone) await groupGone(group, 5000);
      }
      await session.close();
      session = await startSession({ display, profile });
      const next = await restored(session);
      await session.close();
      if (isDeepStrictEqual(next.stored, saved)) kept += 1;
      else lost.push({ run, keys: KEYS.filter((k) => next.stored[k] !== saved[k]), saved, found: next.stored });
    } finally {
      await profile.remove();
    }
  }
  t.diagnostic(`${signal} ${delay} ms after the saves: ${kept} of ${runs} runs kept every value`);
  for (const { run, keys } of lost) t.diagnostic(`run ${run} (${kinds[run % kinds.length]} saved last) lost ${keys.join(', ')}`);
  return { lost, endings };
}

test(`${KILL_SIGNAL} of the whole group ${KILL_DELAY_MS} ms after the saves ${
  KEEPS_EVERY_VALUE ? 'keeps every value' : 'keeps each value or loses it, never alters it'} (${KILL_RUNS} runs)`,
{ skip: KILL_RUNS === 0 && 'a bet on the engine\'s commit delay: VIMORA_KILL_RUNS, or tests/reliability/run-long.sh durability' },
async (t) => {
  const { lost } = await signalRuns(t, KILL_SIGNAL, KILL_DELAY_MS, KILL_RUNS);
  if (KEEPS_EVERY_VALUE) {
    assert.deepEqual(lost, []);
  } else {
    const altered = lost.flatMap(({ run, saved, found }) => KEYS
      .filter((k) => found[k] !== null && found[k] !== saved[k])
      .map((k) => ({ run, key: k, saved: saved[k], found: found[k] })));
    assert.deepEqual(altered, [], 'a key holds the value saved, or nothing');
  }
});

// SIGTERM to the host alone takes the orderly way out, which lets the helpers write out what was
// saved the moment before. The helpers block no ending signal (a hung or orphaned one must still
// end on SIGTERM), so a logout's group-wide SIGTERM ends them too: what the engine has committed by
// then (within a second of a save, as for SIGKILL) is what is kept.
test(`SIGTERM to the host alone right after the saves, or to the whole group a second after them, ends with 0 and keeps every value (${TERM_RUNS} runs)`, async (t) => {
  const alone = await signalRuns(t, 'SIGTERM', 0, Math.ceil(TERM_RUNS / 2), () => true);
  const group = await signalRuns(t, 'SIGTERM', KILL_DELAY_MS, Math.floor(TERM_RUNS / 2));
  assert.deepEqual([...alone.endings, ...group.endings], []);
  assert.deepEqual([...alone.lost, ...group.lost], []);
});

async function groupGone(group, timeout) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    try { process.kill(-group, 0); } catch { return; }
    await sleep(50);
  }
}
