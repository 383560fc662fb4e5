// ==================== SOS ====================
var sosTimer = null;
var sosCountdown = 0;

function startSOS() {
  // A second press (another mouse button, a touch) restarts the count; never two timers at once.
  if (sosTimer) {
    clearInterval(sosTimer);
    sosTimer = null;
  }
  byId('sosBtn').classList.add('counting');
  byId('sosLabel').style.display = 'none';
  byId('sosCount').style.display = 'block';
  sosCountdown = 3;
  showSOSCount(sosCountdown);
  sosTimer = setInterval(function () {
    sosCountdown--;
    showSOSCount(sosCountdown);
    if (sosCountdown <= 0) {
      triggerSOS();
      cancelSOS();
    }
  }, 1000);
}

// The figure on the button is a leaf of the button for assistive technology (WebKit reads a button
// as one name), so each second also goes to a live region outside it, which a screen reader speaks.
// Every second is a new block, as each toast is (see toast). The final 0 is never shown and never spoken: the alarm's toast
// speaks for it.
function showSOSCount(n) {
  byId('sosCount').textContent = n;
  var spoken = byId('sosCountSpoken');
  if (n > 0) setMarkup(spoken, markup`<div>${n}</div>`);
  else spoken.textContent = '';
}

function cancelSOS() {
  if (sosTimer) {
    clearInterval(sosTimer);
    sosTimer = null;
  }
  byId('sosBtn').classList.remove('counting');
  byId('sosLabel').style.display = '';
  byId('sosCount').style.display = 'none';
  byId('sosCountSpoken').textContent = '';
  sosCountdown = 0;
}

// The contact is read from storage at the moment of the alarm, never from the unsaved field.
function triggerSOS() {
  var contact = localStorage.getItem('emergencyContact') || '未设置';
  toast('🚨 SOS 已触发！拨打120 · 通知联系人 ' + contact, 'error');
  setTimeout(function () {
    toast('⚠️ 这是模拟演示，非真实求救', 'warn');
  }, 2000);
}

function saveContact() {
  var contact = byId('emergencyContact').value.trim();
  if (!contact) {
    toast('请输入手机号', 'warn');
    return;
  }
  localStorage.setItem('emergencyContact', contact);
  byId('savedContact').textContent = '✅ 已保存: ' + contact;
  toast('联系人已保存', 'success');
}

function showStoredContact() {
  var contact = localStorage.getItem('emergencyContact');
  if (contact) byId('savedContact').textContent = '✅ ' + contact;
}

// The key that holds the button down, while one does.
var sosHoldKey = null;

// Press and hold only, with a mouse button, a touch, or Space or Enter held on the focused button:
// no click binding, so no instant press (a screen reader's included) raises the alarm. The key
// holds from its key-down to its key-up, however its repeats are marked, so a hold that has raised
// the alarm raises nothing more until a new press; with Ctrl, Alt, Shift or Meta the key is another
// shortcut (Ctrl+Space switches input methods). The focus leaving the button lets go of a held key,
// since the key's release would then go elsewhere; the pointer leaving it lets go of a pointer hold
// only. A touch cancels the mouse events that would follow it, which would count again from 3.
(function bindSOSButton() {
  var button = byId('sosBtn');
  var holdKey = function (e) {
    return (e.key === ' ' || e.key === 'Enter') && !isComposingKey(e) && !(e.ctrlKey || e.altKey || e.shiftKey || e.metaKey);
  };
  var releasePointer = function () {
    if (sosHoldKey === null) cancelSOS();
  };
  var releaseKey = function () {
    sosHoldKey = null;
    cancelSOS();
  };
  button.addEventListener('mousedown', startSOS);
  button.addEventListener('touchstart', function (e) {
    e.preventDefault();
    startSOS();
  });
  button.addEventListener('mouseup', releasePointer);
  button.addEventListener('mouseleave', releasePointer);
  button.addEventListener('touchend', cancelSOS);
  button.addEventListener('touchcancel', cancelSOS);
  button.addEventListener('keydown', function (e) {
    if (!holdKey(e)) return;
    e.preventDefault();
    if (e.repeat || sosHoldKey !== null) return;
    sosHoldKey = e.key;
    startSOS();
  });
  button.addEventListener('keyup', function (e) {
    if (e.key !== sosHoldKey) return;
    e.preventDefault();
    releaseKey();
  });
  button.addEventListener('blur', function () {
    if (sosHoldKey !== null) releaseKey();
  });
})();

// Start-up.
showStoredContact();
