// ==================== Dashboard ====================
var hrData = new Array(60).fill(72);
var hrIdx = 0;

// The risk line's link: the quiz, with the focus on its first option, so that the keyboard does not
// stay behind on the hidden dashboard; the address gains no "#".
function takeQuizFromDashboard(e) {
  e.preventDefault();
  var byKeyboard = keyboardHasFocus();
  navTo('quiz');
  passFocus(byId('quizOpts').firstElementChild, byKeyboard);
}

function updateHR() {
  var t = Date.now() / 1000;
  var breath = 3 * Math.sin(t / 3.5);
  var slow = 2 * Math.sin(t / 12);
  var noise = 3 * (Math.random() - 0.5);
  var hr = Math.min(120, Math.max(50, Math.round(baseHR + breath + slow + noise)));
  hrData[hrIdx % 60] = hr;
  hrIdx++;
  setText(byId('liveHR'), String(hr));
  setText(byId('dashHR'), String(hr));
  setText(byId('dashSpO2'), String(Math.round(96 + 3 * Math.random())));
  setText(byId('dashHRV'), String(Math.round(42 + 15 * Math.random())));
  // The classes as a whole, written only when they differ from what the badge has.
  var warn = hr < 60 || hr > 100;
  var badge = byId('hrBadge');
  var badgeClasses = warn ? 'hr-badge warn' : 'hr-badge normal';
  if (badge.className !== badgeClasses) badge.className = badgeClasses;
  setText(badge, warn ? '⚠️ 异常' : '正常');
  describeHR(hr);
}

// The trace's text alternative: the rate and its badge. Written only when it reads differently, so
// the once-a-second tick costs a string comparison and tells assistive technology nothing new.
var hrDescription = '';
function describeHR(hr) {
  var text = '心率 ' + hr + ' BPM · ' + byId('hrBadge').textContent;
  if (text === hrDescription) return;
  hrDescription = text;
  hrCanvas.setAttribute('aria-label', text);
}

// The canvas's shown size in CSS pixels, kept so that a tick need not ask for it: right after
// updateHR has changed the texts, reading it would force the engine to lay the page out again at
// once, every second. The resize observer below refreshes it whenever the canvas's box changes (the
// window, the panel, the dashboard shown or hidden); null means "not known".
var hrCanvasSize = null;
// Set when a tick found the dashboard hidden and drew nothing: the trace on the bitmap is old.
var hrTraceStale = false;

function measureHRCanvas() {
  hrCanvasSize = { w: hrCanvas.offsetWidth, h: hrCanvas.offsetHeight };
  return hrCanvasSize;
}

// The bitmap has the canvas's shown size in device pixels, so that on a dense screen (a scale of
// 2, say) the trace is drawn at the screen's own resolution instead of being stretched; at a scale
// of 1 that is the CSS size, as always. The trace is drawn in CSS pixels through a scale, and the
// glow's blur, which a scale does not reach, is scaled by hand. Assigning a size makes a new,
// cleared bitmap and resets the drawing state, so the state is set right after, and only then:
// nothing else draws on this context or changes its state.
function sizeHRBitmap(size) {
  var ratio = window.devicePixelRatio || 1;
  var width = Math.round(size.w * ratio);
  var height = Math.round(size.h * ratio);
  if (hrCanvas.width === width && hrCanvas.height === height) return;
  hrCanvas.width = width;
  hrCanvas.height = height;
  if (!width || !height) return;
  var scale = width / size.w;
  hrCtx.setTransform(scale, 0, 0, height / size.h, 0, 0);
  hrCtx.strokeStyle = '#10B981';
  hrCtx.lineWidth = 2;
  hrCtx.shadowColor = '#10B981';
  hrCtx.shadowBlur = 8 * scale;
  hrCtx.shadowOffsetX = 0;
  hrCtx.shadowOffsetY = 0;
}

// Nothing is drawn while the dashboard is hidden (the canvas is then 0 × 0). The layout is asked
// only while the dashboard is shown, and only when the observer has not yet reported the shown size
// (the first tick right after the page came back).
function drawHR() {
  var size = hrCanvasSize;
  if (!(size && size.w > 0 && size.h > 0)) {
    size = byId('page-dashboard').classList.contains('active') ? measureHRCanvas() : null;
  }
  if (!(size && size.w > 0 && size.h > 0)) {
    hrTraceStale = true;
    return;
  }
  sizeHRBitmap(size);
  var w = size.w;
  var h = size.h;
  hrCtx.clearRect(0, 0, w, h);
  hrCtx.beginPath();
  for (var k = 0; k < 60; k++) {
    var v = hrData[(hrIdx + k) % 60];
    var x = (k / 60) * w;
    var y = h - ((v - 40) / 80) * h;
    if (k === 0) hrCtx.moveTo(x, y);
    else hrCtx.lineTo(x, y);
  }
  hrCtx.stroke();
  hrTraceStale = false;
}

// Observers report after the engine has laid the page out, so reading the size there forces
// nothing. A changed box is drawn at once, before the page's first frame shows it; a hidden
// dashboard (0 × 0) keeps no bitmap. A change of the screen's pixel ratio alone leaves the box as
// it is: the next tick finds it (sizeHRBitmap).
function observeHRCanvas() {
  var size = measureHRCanvas();
  if (!size.w || !size.h) {
    sizeHRBitmap(size);
    return;
  }
  var ratio = window.devicePixelRatio || 1;
  var resized = hrCanvas.width !== Math.round(size.w * ratio) || hrCanvas.height !== Math.round(size.h * ratio);
  if (hrTraceStale || resized) drawHR();
}

// Start-up.
var hrCanvas = byId('hrCanvas');
var hrCtx = hrCanvas.getContext('2d');
new ResizeObserver(observeHRCanvas).observe(hrCanvas);
var baseHR = 72;
