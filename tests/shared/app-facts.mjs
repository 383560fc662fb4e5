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

/** The advisor's texts: its greeting, the reply of each keyword rule, and its reply when no rule matches. */
export const ADVISOR = {
  greeting: '👋 你好！我是你的 AI 健康顾问，有什么健康问题可以问我～',
  heart: '正常成人静息心率范围为60-100次/分钟。运动员可能低至40-50次/分钟。如果持续心动过速(>100)或心动过缓(<60且伴头晕)，建议就医。你的当前心率在正常范围内。',
  prevention: '预防猝死的关键：① 定期体检，关注心脏健康 ② 保持规律运动（每周150分钟中等强度）③ 避免长期熬夜 ④ 戒烟限酒 ⑤ 控制血压血糖 ⑥ 学会压力管理。如果出现胸痛、心悸、晕厥等症状，请立即就医！',
  pressure: '理想血压应低于120/80 mmHg。高血压(≥140/90)是心脑血管疾病的主要危险因素。建议：低盐饮食(<6g/天)、规律运动、控制体重、戒烟限酒、定期监测。',
  exercise: '建议每周进行：① 150分钟中等强度有氧运动（快走、游泳、骑车）② 2次力量训练 ③ 每天简单的拉伸。办公室人群应每小时起身活动5分钟。',
  diet: '健康饮食建议：① 多吃蔬菜水果（每天500g）② 选择全谷物 ③ 优质蛋白（鱼、豆类、瘦肉）④ 限制盐(<6g/天)和糖 ⑤ 每天饮水1.5-2L。地中海饮食模式被证实对心脏最有益。',
  sleep: '成年人建议每天睡7-9小时。改善睡眠技巧：① 固定作息时间 ② 睡前1小时远离屏幕 ③ 卧室保持凉爽黑暗 ④ 避免咖啡因下午后摄入 ⑤ 适度日间运动。长期失眠应就医排查。',
  fallback: '感谢你的提问！作为AI健康顾问，我建议保持良好的生活习惯：规律作息、均衡饮食、适度运动、定期体检。如果有持续的不适症状，请务必就医咨询专业医生哦~ 🫀',
};
