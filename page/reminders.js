// ==================== Reminders ====================
var reminders = [
  { id: 1, icon: '🪑', title: '久坐提醒', desc: '每45分钟提醒起身活动', on: true },
  { id: 2, icon: '💧', title: '喝水提醒', desc: '每小时提醒补充水分', on: true },
  { id: 3, icon: '👁️', title: '护眼提醒', desc: '每30分钟远眺放松眼睛', on: true },
  { id: 4, icon: '🧘', title: '伸展提醒', desc: '每90分钟提醒简单拉伸', on: true },
  { id: 5, icon: '😴', title: '就寝提醒', desc: '23:00提醒准备入睡', on: false },
];
// The setting fields carry the names of their storage keys.
var reminderSettingKeys = ['remindInterval', 'dndStart', 'dndEnd'];

function renderReminders() {
  setMarkup(byId('reminderList'), markup`${reminders.map(function (r, i) {
    return markup`<div class="reminder-item">${[
      markup`<span class="ri-icon">${r.icon}</span>`,
      markup`<div class="ri-info"><div class="ri-title">${r.title}</div><div class="ri-desc">${r.desc}</div></div>`,
      markup`<div class="ri-toggle"><div class="${switchClass(r)}" role="switch" aria-checked="${r.on}" aria-label="${r.title}" tabindex="0" data-index="${i}" onclick="toggleReminder(reminders[this.dataset.index].id)" onkeydown="activateOnKey(event)"></div></div>`,
    ]}</div>`;
  })}`);
}

function switchClass(r) {
  return r.on ? 'toggle on' : 'toggle';
}

// Only the one switch changes, in place: the focus, a click's or the keyboard's, stays on it.
function toggleReminder(id) {
  var index = reminders.findIndex(function (r) { return r.id === id; });
  if (index < 0) return;
  var record = reminders[index];
  record.on = !record.on;
  var el = byId('reminderList').querySelectorAll('.toggle')[index];
  if (!el) return;
  el.className = switchClass(record);
  el.setAttribute('aria-checked', String(record.on));
}

// Stored exactly as the fields report them: an empty or out-of-range interval included.
function saveReminders() {
  var values = reminderSettingKeys.map(function (key) { return byId(key).value; });
  reminderSettingKeys.forEach(function (key, i) { localStorage.setItem(key, values[i]); });
  toast('提醒设置已保存', 'success');
}

function loadRemindSettings() {
  reminderSettingKeys.forEach(function (key) {
    var value = localStorage.getItem(key);
    if (value) byId(key).value = value;
  });
}

// Start-up.
loadRemindSettings();
