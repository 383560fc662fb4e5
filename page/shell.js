// ==================== Helpers ====================
function byId(id) {
  return document.getElementById(id);
}

// A key that belongs to an input method's composition (pinyin and the like) is the input method's:
// Enter picks a candidate and Escape cancels the list. The engines mark such a key with isComposing
// or with the composition key code 229.
function isComposingKey(e) {
  return e.isComposing || e.keyCode === 229;
}

// The reminder switches and the guide cards are not buttons, so Enter and Space are given to them
// here: either key acts as a click on the element. A held key does not repeat the action, and Space
// does not scroll the page.
function activateOnKey(e) {
  if ((e.key !== 'Enter' && e.key !== ' ') || isComposingKey(e)) return;
  e.preventDefault();
  if (!e.repeat) e.currentTarget.click();
}

// One press acts once. A held Enter or Space repeats its key-down, and each repeat would act on
// whatever has the focus by then (the next question's option, the guide's close button), so outside
// text fields the repeats reach nothing. A key counts as held from its key-down to its key-up, not
// only by the engine's repeat flag.
var heldKeys = {};

function isTextField(el) {
  return !!el && !!el.matches && el.matches('input:not([type=button]):not([type=submit]):not([type=reset]):not([type=checkbox]):not([type=radio]), textarea, [contenteditable]');
}

window.addEventListener('keydown', function (e) {
  if (e.key !== 'Enter' && e.key !== ' ') return;
  var repeat = e.repeat || heldKeys[e.key] === true;
  heldKeys[e.key] = true;
  if (repeat && !isTextField(e.target)) {
    e.preventDefault();
    e.stopImmediatePropagation();
  }
}, true);
window.addEventListener('keyup', function (e) { delete heldKeys[e.key]; }, true);
window.addEventListener('blur', function () { heldKeys = {}; });

// WebKitGTK reports Shift+Tab (the desktop's ISO_Left_Tab) with the key "Unidentified"; its key
// code is still Tab's.
function isTabKey(e) {
  return e.key === 'Tab' || e.keyCode === 9;
}

// Whether Tab or a pointer moved the focus last, for the fields that the engines count as
// keyboard-focused after a click too (style sheet, Keyboard and screen readers).
window.addEventListener('keydown', function (e) {
  if (isTabKey(e)) document.documentElement.dataset.focusBy = 'keyboard';
}, true);
window.addEventListener('pointerdown', function () { document.documentElement.dataset.focusBy = 'pointer'; }, true);

// Whether the focus is the keyboard's, with its ring on show; a click leaves none.
function keyboardHasFocus() {
  var el = document.activeElement;
  return !!el && el !== document.body && el.matches(':focus-visible');
}

// Hands the focus on where a keyboard or screen-reader user carries on. It scrolls into view only
// for the keyboard; after a click the picture stays exactly as it is.
function passFocus(el, byKeyboard) {
  if (el) el.focus({ preventScroll: !byKeyboard });
}

// Sets an element's text through the data of its one text node, and only when the text differs:
// the once-a-second updates then leave an unchanged text, its node and its line's layout alone.
function setText(el, text) {
  var node = el.firstChild;
  if (node && node.nodeType === Node.TEXT_NODE && !node.nextSibling) {
    if (node.data !== text) node.data = text;
  } else {
    el.textContent = text;
  }
}

// Makes a text safe as element content in built markup. "&" goes first so that the entities made
// for "<" and ">" are not escaped again.
function escapeHtml(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// The one way the page builds elements: markup`…` is a template whose every interpolated value is
// escaped, so that it can only ever be text. A value stands in element content, or inside the
// quoted value of an attribute that holds plain text (textAttribute); anywhere else (an event
// handler, a style, an address, a tag or attribute name, an unquoted value) it is refused, and so is
// a template holding a comment, a script, a style, a textarea or a title element. Records reach their
// handlers through data- attributes, and a style that depends on data is set on the element once
// it is built. A value that is itself built markup, or a list of it, goes into element content as
// it is: that is how rows and lists are put together. Only setMarkup and appendMarkup hand markup to
// the document, and they take nothing else.
function BuiltMarkup(text) {
  this.text = text;
}

// Pieces are joined inside a template (a list goes in as its pieces in order); joined with + they
// would turn into plain text and be escaped a second time, so that is refused outright.
BuiltMarkup.prototype.toString = function () {
  throw new TypeError('join built markup inside markup`…`, not with +');
};

var textAttribute = /^(?:class|id|title|role|value|tabindex|for|placeholder|aria-[a-z]+|data-[a-z0-9-]+)$/;
// A tag still open at the end of the text (its quoted values taken whole), and in it the attribute
// whose quoted value is still open.
var openTagAtEnd = /<(?:\/?|[a-zA-Z][^\s\/>]*(?:[^<>"']|"[^"]*"|'[^']*')*(?:"[^"]*|'[^']*)?)$/;
var openValueAtEnd = /\s([^\s"'\/=<>]+)\s*=\s*(?:"[^"]*|'[^']*)$/;

function markup(strings) {
  if (/<(?:!--|script|style|textarea|title)/i.test(strings.join(''))) {
    throw new TypeError('markup`…` builds no comment, script, style, textarea or title');
  }
  var text = strings[0];
  for (var i = 1; i < strings.length; i++) text += markupOf(arguments[i], attributeAtEnd(text)) + strings[i];
  return new BuiltMarkup(text);
}

// null in element content; else the attribute whose quoted value the text ends in, or '' for any
// other place inside a tag.
function attributeAtEnd(text) {
  var tag = openTagAtEnd.exec(text);
  if (!tag) return null;
  var value = openValueAtEnd.exec(tag[0]);
  return value ? value[1].toLowerCase() : '';
}

function markupOf(value, attribute) {
  if (attribute === null && value instanceof BuiltMarkup) return value.text;
  if (attribute === null && Array.isArray(value)) return value.map(function (v) { return markupOf(v, null); }).join('');
  if (attribute !== null && !textAttribute.test(attribute)) {
    throw new TypeError(attribute ? 'no value may go in the attribute ' + attribute : 'a value in a tag must stand in a quoted attribute value');
  }
  if (value instanceof BuiltMarkup || Array.isArray(value)) throw new TypeError('built markup goes in element content only');
  return escapeHtml(value).replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

function checkedMarkup(built) {
  if (!(built instanceof BuiltMarkup)) throw new TypeError('markup must be built with markup`…`');
  return built.text;
}

function setMarkup(el, built) {
  el.innerHTML = checkedMarkup(built);
}

// Adds after the element's last child; the children already there stay the same elements.
function appendMarkup(el, built) {
  el.insertAdjacentHTML('beforeend', checkedMarkup(built));
}

// ==================== Navigation, clock, toasts ====================
// What each page identifier shows in the top bar and does when entered. The actions call the
// routines by name so that each click reaches the current definition.
var pageTable = {
  dashboard: { title: '📊 仪表盘' },
  sos: { title: '🚨 SOS求救' },
  reminders: { title: '⏰ 健康提醒', onEnter: function () { renderReminders(); } },
  // An assessment under way is kept; a finished one (or none yet) starts afresh.
  quiz: { title: '📋 风险评估', onEnter: function () { if (!byId('quizQ').textContent) startQuiz(); } },
  knowledge: { title: '🆘 急救知识', onEnter: function () { renderKnowledge(); focusOpenGuide(); } },
  chat: { title: '🤖 AI健康顾问' },
  schedule: { title: '📅 作息设置' },
};

function showPage(button) {
  document.querySelectorAll('.nav-item').forEach(function (b) {
    b.classList.remove('active');
    b.removeAttribute('aria-current');
  });
  button.classList.add('active');
  button.setAttribute('aria-current', 'page');
  var page = button.dataset.page;
  document.querySelectorAll('.page').forEach(function (p) { p.classList.remove('active'); });
  byId('page-' + page).classList.add('active');
  byId('pageTitle').textContent = pageTable[page].title;
  if (pageTable[page].onEnter) pageTable[page].onEnter();
}

// A plain comparison rather than an attribute selector: an identifier that is not a page must
// simply match nothing, whatever characters it holds.
function navTo(page) {
  var buttons = document.querySelectorAll('[data-page]');
  for (var i = 0; i < buttons.length; i++) {
    if (buttons[i].dataset.page === page) {
      buttons[i].click();
      return;
    }
  }
}

// Start-up.
document.querySelectorAll('.nav-item').forEach(function (button) {
  button.addEventListener('click', function () { showPage(button); });
});

// Formatted by hand: the zh-CN form of a 24-hour time is plain HH:MM, and this way midnight can
// never come out as 24:00, whatever the engine's locale data says.
// Asked every second, so the minute shows at most a second late; the text itself changes only
// when the minute does.
function updateClock() {
  var now = new Date();
  setText(byId('clock'), String(now.getHours()).padStart(2, '0') + ':' + String(now.getMinutes()).padStart(2, '0'));
}

// Start-up. The clock's one-second timer is the page's one tick (start.js).
updateClock();

var toastHideTimer = null;

function toast(msg, type) {
  var el = byId('toast');
  // Errors interrupt a screen reader; everything else waits for it. Set before the text arrives,
  // since the text change is what gets announced.
  var error = type === 'error';
  el.setAttribute('role', error ? 'alert' : 'status');
  el.setAttribute('aria-live', error ? 'assertive' : 'polite');
  // Each message is a new block in the toast: WebKit tells the desktop's accessibility bus of an
  // element that appears, not of new text in one on view, so a toast that replaces one still shown
  // (the SOS disclaimer) would not be heard. Shown as plain text all the same.
  setMarkup(el, markup`<div>${msg}</div>`);
  el.className = 'toast ' + (type || 'success');
  el.style.display = 'block';
  clearTimeout(toastHideTimer);
  toastHideTimer = setTimeout(function () {
    el.style.display = 'none';
    toastHideTimer = null;
  }, 2500);
}
