// Pictures of the real window on each page, as a mouse user reaches it (real clicks on the sidebar
// and into a field), with the live values frozen, for several automation builds: the look at rest
// of one build against another, pixel for pixel.
//   scripts/node.sh scripts/window-pictures.mjs OUTDIR before=<automation build> after=<automation build>
//   compare -metric AE OUTDIR/before-dashboard.png OUTDIR/after-dashboard.png null:
import { startDisplay, makeProfile, startSession, findWindow, sleep } from '../tests/host/lib/harness.mjs';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
const run = promisify(execFile);
const [out, ...builds] = process.argv.slice(2);
const pages = ['dashboard', 'sos', 'reminders', 'quiz', 'knowledge', 'chat', 'schedule'];
// Then what a mouse user's clicks change, each a picture of its own: a switch flipped, a question
// answered, a guide opened.
const clicks = [
  ['reminders', 'switch', '#reminderList .reminder-item:nth-child(5) .toggle'],
  ['quiz', 'answered', '#quizOpts .quiz-opt:nth-child(2)'],
  ['knowledge', 'guide', '#kbGrid .kb-card:nth-child(4)'],
];
for (const spec of builds) {
  const [label, bin] = spec.split('=');
  const display = await startDisplay();
  const profile = await makeProfile();
  const session = await startSession({ display, profile, bin });
  try {
    await sleep(2500);
    const windowId = await findWindow(display);
    const scenes = [...pages.map((page) => [page, page, null]), ...clicks.map(([page, name, css]) => [page, `${page}-${name}`, css])];
    for (const [page, name, css] of scenes) {
      // A mouse user's way there: a real click on the sidebar button, and into a field.
      await session.click(`.nav-item[data-page="${page}"]`);
      if (css) await session.click(css);
      if (page === 'chat') await session.click('#chatInput');
      if (page === 'sos') await session.click('#emergencyContact');
      if (page === 'schedule') await session.click('#schWorkStart');
      await session.execute((p) => {
        for (let i = 1; i < 5000; i++) { clearInterval(i); clearTimeout(i); }
        let seed = 1;
        Math.random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
        Date.now = () => 1766000000000;
        hrData.fill(72); hrIdx = 0; baseHR = 72;
        for (let i = 0; i < 60; i++) updateHR();
        drawHR();
        document.getElementById('clock').textContent = '12:00';
      }, page);
      await sleep(600);
      await session.execute(() => { document.getAnimations().forEach((a) => { a.pause(); a.currentTime = 0; }); });
      await sleep(400);
      await run('import', ['-window', String(windowId), `${out}/${label}-${name}.png`], { env: { ...process.env, ...display.env } });
    }
    console.log(label, 'done');
  } finally {
    await session.close();
    await profile.remove();
    await display.stop();
  }
}
