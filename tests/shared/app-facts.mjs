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
