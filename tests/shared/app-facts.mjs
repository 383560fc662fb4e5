// What the page and host suites both need to know of the application: its seven pages and the
// keys of page storage. One table each, so that a page or a key is named in one place.

/** The seven pages in sidebar order: identifier, sidebar icon and label, title on entering. */
export const PAGES = [
  { id: 'dashboard', icon: '📊', label: '仪表盘', title: '📊 仪表盘' },
  { id: 'sos', icon: '🚨', label: 'SOS求救', title: '🚨 SOS求救' },
  { id: 'reminders', icon: '⏰', label: '健康提醒', title: '⏰ 健康提醒' },
  { id: 'quiz', icon: '📋', label: '风险评估', title: '📋 风险评估' },
  { id: 'knowledge', icon: '🆘', label: '急救知识', title: '🆘 急救知识' },
  { id: 'chat', icon: '🤖', label: 'AI顾问', title: '🤖 AI健康顾问' },
  { id: 'schedule', icon: '📅', label: '作息设置', title: '📅 作息设置' },
];

/** The reminder settings' keys of page storage, which are also the ids of their fields. */
export const REMINDER_KEYS = ['remindInterval', 'dndStart', 'dndEnd'];

/** Every key of page storage. */
export const STORAGE_KEYS = ['emergencyContact', ...REMINDER_KEYS, 'riskLevel', 'riskScore', 'schedule'];

/** A value under each key of page storage, as the page itself would have saved them. */
export const FULL_STORE = {
  emergencyContact: '13800000000',
  remindInterval: '30',
  dndStart: '23:00',
  dndEnd: '07:30',
  riskLevel: '中等风险',
  riskScore: '9',
  schedule: '{"workStart":"08:30","workEnd":"17:30","sleep":"22:30","wake":"06:30","mode":"overtime"}',
};

/** What the schedule card says when no schedule is saved. */
export const SCHEDULE_NOT_SET = '尚未设置作息，请填写并保存';

/**
 * Stored schedules that are no saved schedule, and what the card shows of each at start-up: nothing
 * ('') when the text does not parse or parses to null, the "not set" message otherwise. The form
 * keeps its defaults and no message appears in every case.
 */
export const DAMAGED_SCHEDULES = [
  { name: 'invalid JSON', value: '{"workStart":"08:00"', summary: '' },
  { name: 'not JSON at all', value: 'workStart=08:00', summary: '' },
  { name: 'the literal null', value: 'null', summary: '' },
  { name: 'a number', value: '42', summary: SCHEDULE_NOT_SET },
  { name: 'an array', value: '["08:00","17:00","23:00","07:00","overtime"]', summary: SCHEDULE_NOT_SET },
  { name: 'a string', value: '"08:00"', summary: SCHEDULE_NOT_SET },
  { name: 'a truth value', value: 'true', summary: SCHEDULE_NOT_SET },
  { name: 'an empty object', value: '{}', summary: SCHEDULE_NOT_SET },
  { name: 'the empty string (absent)', value: '', summary: SCHEDULE_NOT_SET },
];
