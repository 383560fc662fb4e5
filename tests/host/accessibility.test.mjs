// The real window on the desktop's accessibility bus (AT-SPI), as a screen reader meets it: the
// sidebar as a named navigation, and each page, reached by pressing its button through AT-SPI
// itself, as a region named by its sidebar label under the page title as heading; then, driven by
// real key presses, what a screen reader hears and where the keyboard's focus goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import {
  findWindow, hostEnv, launchHost, makeProfile, sleep, startDisplay, startSessionBus, teardown,
  waitFor, xdotool,
} from './lib/harness.mjs';
import { PAGES } from '../shared/app-facts.mjs';
import { onTheAccessibilityBus } from './support/accessibility-bus.mjs';

const run = promisify(execFile);
const probe = path.join(path.dirname(fileURLToPath(import.meta.url)), 'support/atspi-probe.py');

const labelOf = (id) => PAGES.find((p) => p.id === id).label;

// The release host on a display with a session bus and an accessibility bus, the toolkit's bridge
// to the bus on (the other suites turn it off); with `screenReader`, the bus says one is on.
async function hostOnTheBus(t, { screenReader = false } = {}) {
  const display = await startDisplay({ width: 1400, height: 900 });
  teardown(t, () => display.stop());
  const profile = await makeProfile();
  teardown(t, () => profile.remove());
  const { env, extra } = await onTheAccessibilityBus(t, display, profile, { screenReader });

  const host = launchHost({ display, profile, env: extra });
  teardown(t, async () => { host.kill(); await host.exited; });
  const windowId = await findWindow(display, { pid: host.pid, host });
  return { display, env, host, windowId };
}

test('the window shows the navigation and each named page to the accessibility bus', async (t) => {
  const { env, host } = await hostOnTheBus(t);

  const { stdout } = await run('/usr/bin/python3', [probe, String(host.pid)], { env, timeout: 120000 });
  const report = JSON.parse(stdout);

  assert.equal(report.application, 'com.corvane.vimora');
  assert.deepEqual(report.navigation, {
    role: 'landmark', name: '功能导航', buttons: PAGES.map(({ label }) => label),
  });
  assert.deepEqual(report.start, { regions: [PAGES[0].label], headings: [PAGES[0].title] });
  assert.deepEqual(report.pages, PAGES.map(({ label, title }) => ({ button: label, regions: [label], headings: [title] })));
  assert.equal(host.hasExited(), false, 'the host is still running');
});

// What a screen reader hears from the process while the test presses keys: the probe's events, in
// order, and a way to wait for the next one that matches.
async function listenTo(t, env, pid) {
  const listener = spawn('/usr/bin/python3', [probe, 'listen', String(pid)], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => listener.on('exit', resolve));
  teardown(t, async () => { listener.kill(); await exited; });
  const events = [];
  let pending = '', errors = '';
  listener.stdout.on('data', (chunk) => {
    pending += chunk;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) if (line.trim()) events.push(JSON.parse(line));
  });
  listener.stderr.on('data', (chunk) => { errors += chunk; });
  let read = 0;
  const ears = {
    events,
    /** Everything heard from now on, for a later look. */
    mark: () => events.length,
    /** Waits until nothing more is heard for a while; the name of the last focus taken since `from`. */
    async quiet(from) {
      let seen = -1;
      await waitFor(() => {
        if (events.length === seen && events.length > from) return true;
        seen = events.length;
        return false;
      }, { timeout: 15000, interval: 300, what: 'the focus to move' });
      read = events.length;
      return events.slice(from).filter((e) => e.focus !== undefined).at(-1)?.focus;
    },
    /** Waits for an event after the ones already waited for that satisfies `match`, and returns it. */
    async next(match, what) {
      const found = await waitFor(() => {
        const i = events.findIndex((e, k) => k >= read && match(e));
        return i < 0 ? undefined : i;
      }, { timeout: 15000, what: `${what}; heard so far ${JSON.stringify(events.slice(read))} ${errors}` });
      read = found + 1;
      return events[found];
    },
  };
  await ears.next((e) => e.ready, 'the probe to listen');
  return ears;
}

// On the desktop of a person who uses a screen reader; the listener starts after the window, as a
// screen reader that is started, or starts again, while the program runs.
test('by real key presses: the countdown and every toast are heard; Tab reaches every switch and guide card; the guide closes on Escape; the quiz and its result are heard', async (t) => {
  const { display, env, host, windowId } = await hostOnTheBus(t, { screenReader: true });
  const ears = await listenTo(t, env, host.pid);
  await xdotool(display, 'windowfocus', '--sync', windowId);
  const key = (k) => xdotool(display, 'key', k);
  const focusOn = (name, what = name) => ears.next((e) => e.focus !== undefined && e.focus.includes(name), `the focus on ${what}`);
  // Tab (or Shift+Tab) until the focus is on the named control; the names the focus passed on the way.
  // After each press the bus is given time to fall quiet: the focus is where its last event says.
  async function tabTo(name, back = false) {
    const passed = [];
    for (let i = 0; i < 40; i++) {
      const from = ears.mark();
      await key(back ? 'shift+Tab' : 'Tab');
      const focus = await ears.quiet(from);
      passed.push(focus);
      if (focus?.includes(name)) return passed;
    }
    throw new Error(`Tab never reached ${name}: ${passed.join(' | ')}`);
  }

  // The SOS page, opened from the sidebar with Enter; the button held with Space until the alarm.
  await tabTo(labelOf('sos'));
  await key('Return');
  await tabTo('SOS 紧急求救');
  const before = ears.mark();
  await xdotool(display, 'keydown', 'space');
  const alarm = await ears.next((e) => e.text?.startsWith('🚨 SOS 已触发！'), 'the alarm toast');
  await xdotool(display, 'keyup', 'space');
  assert.equal(alarm.text, '🚨 SOS 已触发！拨打120 · 通知联系人 未设置');
  const heard = ears.events.slice(before).filter((e) => e.text !== undefined);
  const upToAlarm = heard.slice(0, heard.findIndex((e) => e.text === alarm.text) + 1);
  assert.deepEqual(upToAlarm.map((e) => [e.text, e.live]),
    [['3', 'assertive'], ['2', 'assertive'], ['1', 'assertive'], [alarm.text, 'assertive']],
    'the seconds as the hold ran, in an assertive live region, then the alarm');

  // The disclaimer replaces the alarm's toast on view 2 s later, and is heard too.
  const disclaimer = await ears.next((e) => e.text === '⚠️ 这是模拟演示，非真实求救', 'the disclaimer');
  assert.equal(disclaimer.live, 'polite');

  // A contact typed and saved from the keyboard: the success toast is heard. It comes once the
  // disclaimer is gone (2.5 s), so that it appears rather than replaces.
  await sleep(3000);
  await tabTo('输入紧急联系人手机号');
  await xdotool(display, 'type', '13800138000');
  await tabTo('保存联系人');
  await key('space');
  const saved = await ears.next((e) => e.text === '联系人已保存', 'the success toast');
  assert.equal(saved.live, 'polite');

  // Back to the sidebar, into the reminders: Tab passes each switch; Space turns 就寝提醒 on, in
  // place: the focus stays on it and moves nowhere.
  await tabTo(labelOf('reminders'), true);
  await key('Return');
  const toSwitches = await tabTo('就寝提醒');
  assert.deepEqual(toSwitches.slice(-5), ['久坐提醒', '喝水提醒', '护眼提醒', '伸展提醒', '就寝提醒']);
  const mark = ears.mark();
  await key('space');
  const after = await ears.next((e) => e.switched === '就寝提醒', 'the switch to change state');
  assert.equal(after.checked, true, 'switched on');
  await ears.quiet(mark);
  assert.deepEqual(ears.events.slice(mark).filter((e) => e.focus !== undefined), [], 'the focus went nowhere');

  // Into the guides: Tab passes the six cards; Enter on the fourth opens it with the focus on its
  // close button, and closing gives the focus back to the card.
  await tabTo(labelOf('knowledge'), true);
  await key('Return');
  const toCards = await tabTo('脑卒中');
  assert.deepEqual(toCards.slice(-4).map((name) => ['心肺复苏', 'AED', '海姆立克', '脑卒中'].find((g) => name.includes(g))),
    ['心肺复苏', 'AED', '海姆立克', '脑卒中']);
  await key('Return');
  await focusOn('关闭', 'the guide\'s close button');
  await key('Return');
  await focusOn('脑卒中', 'the card again');
  // Escape in the open guide closes the guide, and only it: the focus is back on the card.
  await key('Return');
  await focusOn('关闭', 'the guide\'s close button');
  await key('Escape');
  await focusOn('脑卒中', 'the card after Escape');
  assert.equal(host.hasExited(), false, 'Escape in the guide left the window open');
  const rest = await tabTo('烧伤');
  assert.deepEqual(rest.map((name) => ['大出血', '烧伤'].find((g) => name.includes(g))), ['大出血', '烧伤']);

  // The assessment by Return alone: each answer takes the focus into a new group named by the next
  // question, and after the last the retry button is described by the result.
  await tabTo(labelOf('quiz'), true);
  await key('Return');
  await tabTo('18-25岁');
  const option = ears.events.filter((e) => e.focus === '18-25岁').at(-1);
  assert.equal(option.group?.name, '1. 你的年龄范围是？');
  const firstOptions = ['无', '5小时以上', '很好，7-8小时', '不吸烟', '正常', '从未', '轻松'];
  const questions = ['2. 是否有心脏病家族史？', '3. 平均每周运动时长？', '4. 睡眠质量如何？', '5. 是否有吸烟习惯？',
    '6. 体检血压情况？', '7. 是否有胸痛/胸闷经历？', '8. 工作压力程度？'];
  let group = option.group;
  for (let q = 0; q < 7; q++) {
    await key('Return');
    const next = await focusOn(firstOptions[q], `question ${q + 2}'s first option`);
    assert.equal(next.group?.name, questions[q], 'the focus entered the group of the new question');
    assert.notEqual(next.group.id, group.id, 'a group the focus was not in before');
    group = next.group;
  }
  await key('Return');
  const retry = await focusOn('重新评估', 'the retry button');
  assert.match(retry.description, /低风险/);
  assert.match(retry.description, /风险指数: 0%/);
  assert.match(retry.description, /你的生活方式较健康，猝死风险较低。保持当前习惯，建议每年体检。/);

  // With no guide on view, Escape ends the application.
  await key('Escape');
  assert.deepEqual(await host.exited, { code: 0, signal: null });
});
