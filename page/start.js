// ==================== Frame rate of the endless animations ====================
// Decoration that moves for ever makes the engine paint at the display's rate for as long as it is
// shown; in software rendering every frame costs CPU whatever its size. Where the engine lets a
// page choose an animation's frame rate (WebKit's Web Animations frame rate, which the desktop host
// switches on), the endless animations below are rendered at the lowest rate at which their motion
// still reads as smooth: no picture differs from the one before by more than about a fifth of the
// animation's swing, less than the SOS glow's own steps at the full rate (bench/RESULTS.md). The
// style sheet, the keyframes and their timing stay as they are. The SOS glow keeps the full rate:
// it swells too fast to lose a frame and runs only during the three-second countdown. Where the
// property does not exist everything runs at the full rate, as do one-shot entrances everywhere.
var endlessAnimationFrameRates = [
  { name: 'blink', frameRate: 10 },
  { name: 'typing', frameRate: 30 },
];

// Sets the rate of one animation from the table. The property is an experimental one of the
// engine: should it refuse a value, that animation keeps the full rate and nothing else changes.
function paceAnimation(animation) {
  if (!(animation instanceof CSSAnimation)) return;
  if (animation.effect.getTiming().iterations !== Infinity) return;
  var record = endlessAnimationFrameRates.find(function (r) { return r.name === animation.animationName; });
  if (!record) return;
  try {
    if (animation.frameRate !== record.frameRate) animation.frameRate = record.frameRate;
  } catch (e) {
    // the full rate: what every engine without the property shows anyway
  }
}

// Only the element whose animation has just started is looked at, and only for an animation of
// the table: the pages' and the toast's entrances start animations too, and asking the whole
// document for its animations would make the engine bring every style up to date each time.
function paceStartedAnimation(e) {
  if (!endlessAnimationFrameRates.some(function (r) { return r.name === e.animationName; })) return;
  e.target.getAnimations().forEach(function (animation) {
    if (animation.animationName === e.animationName) paceAnimation(animation);
  });
}

// Runs once, after the start-up steps, so that nothing here can keep them from running. The
// animations already running at that moment (the status dot's blink) are paced at once, before
// their first frame is painted at the full rate; later ones as they start.
function paceEndlessAnimations() {
  if (!(window.Animation && 'frameRate' in Animation.prototype)) return;
  document.addEventListener('animationstart', paceStartedAnimation);
  try {
    document.getAnimations().forEach(paceAnimation);
  } catch (e) {
    // as above: the full rate
  }
}

// ==================== Start-up ====================
function initApp() {
  updateHR();
  drawHR();
  renderReminders();
  renderKnowledge();
  loadRemindSettings();
  loadSchedule();
}

// One timer task a second for everything that changes with the time: the clock first, then the
// vital signs and their trace.
function secondTick() {
  updateClock();
  updateHR();
  drawHR();
}

setInterval(secondTick, 1000);
initApp();

// Only the desktop host provides the bridge; opened anywhere else, Escape does nothing. The close
// request is fire-and-forget, so a refusal from the host must not surface as an unhandled error.
if (window.vimoraHost) {
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'Escape' || isComposingKey(e)) return;
    try {
      Promise.resolve(window.vimoraHost.close()).catch(function () {});
    } catch (err) {
      // the window stays open; there is nothing the page could do about it
    }
  });
}

// Last, so that nothing in it can keep a step of start-up from running.
paceEndlessAnimations();
