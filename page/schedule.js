// ==================== Daily schedule ====================
// Record members in stored order, with their form fields.
var scheduleFields = [
  { key: 'workStart', field: 'schWorkStart' },
  { key: 'workEnd', field: 'schWorkEnd' },
  { key: 'sleep', field: 'schSleep' },
  { key: 'wake', field: 'schWake' },
  { key: 'mode', field: 'schMode' },
];
var scheduleModes = [
  { value: 'normal', label: '标准模式' },
  { value: 'overtime', label: '加班模式' },
  { value: 'weekend', label: '周末模式' },
];
var scheduleSummaryCells = [
  { label: '🌅 上班: ', key: 'workStart' },
  { label: '🌆 下班: ', key: 'workEnd' },
  { label: '😴 入睡: ', key: 'sleep' },
  { label: '⏰ 起床: ', key: 'wake' },
];

function fillScheduleModes() {
  setMarkup(byId('schMode'), markup`${scheduleModes.map(function (m) {
    return markup`<option value="${m.value}">${m.label}</option>`;
  })}`);
}

// The stored schedule: absent or empty reads as an empty object; a damaged value (text that is not
// JSON, or the literal null) reads as null, and the callers then leave the page as it is. Only the
// reading is guarded: a fault in the code that draws the form or the card must show, not leave an
// empty card behind.
function readStoredSchedule() {
  try {
    return JSON.parse(localStorage.getItem('schedule') || '{}');
  } catch (e) {
    return null;
  }
}

function saveSchedule() {
  var record = {};
  scheduleFields.forEach(function (f) { record[f.key] = byId(f.field).value; });
  localStorage.setItem('schedule', JSON.stringify(record));
  showScheduleStatus();
  toast('作息已保存', 'success');
}

// A stored field as text; a member the record lacks shows as nothing.
function textOrEmpty(value) {
  return value === undefined || value === null ? '' : String(value);
}

function showScheduleStatus() {
  var schedule = readStoredSchedule();
  if (schedule === null) return;  // damaged: the card keeps what it shows until the next save
  var card = byId('scheduleStatus');
  if (!schedule.workStart) {
    card.textContent = '尚未设置作息，请填写并保存';
    return;
  }
  var mode = scheduleModes.find(function (m) { return m.value === schedule.mode; });
  setMarkup(card, markup`${[
    markup`<div class="card-header"><span class="chi">📋</span> 当前作息状态</div>`,
    markup`<div style="display:grid;grid-template-columns:1fr 1fr;gap:6px;font-size:13px">${scheduleSummaryCells.map(function (cell) {
      return markup`<div>${cell.label}<strong>${textOrEmpty(schedule[cell.key])}</strong></div>`;
    })}</div>`,
    markup`<div style="margin-top:8px;font-size:12px;color:var(--green)">📊 当前模式: ${mode ? mode.label : textOrEmpty(schedule.mode)}</div>`,
  ]}`);
}

function loadSchedule() {
  var schedule = readStoredSchedule();
  if (schedule === null) return;  // damaged: the form keeps its defaults
  scheduleFields.forEach(function (f) {
    var value = schedule[f.key];
    if (!value) return;
    var field = byId(f.field);
    // A mode the list does not know would leave the selection blank; keep the current one.
    if (f.key === 'mode' && !scheduleModes.some(function (m) { return m.value === value; })) return;
    field.value = value;
  });
  showScheduleStatus();
}

// Start-up.
fillScheduleModes();
loadSchedule();
