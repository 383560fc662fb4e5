// ==================== Advisor chat ====================
// Tested in order; the first rule with a keyword contained in the message gives the reply.
var chatRules = [
  { keywords: ['心'],
    reply: '正常成人静息心率范围为60-100次/分钟。运动员可能低至40-50次/分钟。如果持续心动过速(>100)或心动过缓(<60且伴头晕)，建议就医。你的当前心率在正常范围内。' },
  { keywords: ['猝死', '预防'],
    reply: '预防猝死的关键：① 定期体检，关注心脏健康 ② 保持规律运动（每周150分钟中等强度）③ 避免长期熬夜 ④ 戒烟限酒 ⑤ 控制血压血糖 ⑥ 学会压力管理。如果出现胸痛、心悸、晕厥等症状，请立即就医！' },
  { keywords: ['血压'],
    reply: '理想血压应低于120/80 mmHg。高血压(≥140/90)是心脑血管疾病的主要危险因素。建议：低盐饮食(<6g/天)、规律运动、控制体重、戒烟限酒、定期监测。' },
  { keywords: ['运动', '锻炼'],
    reply: '建议每周进行：① 150分钟中等强度有氧运动（快走、游泳、骑车）② 2次力量训练 ③ 每天简单的拉伸。办公室人群应每小时起身活动5分钟。' },
  { keywords: ['饮食', '吃'],
    reply: '健康饮食建议：① 多吃蔬菜水果（每天500g）② 选择全谷物 ③ 优质蛋白（鱼、豆类、瘦肉）④ 限制盐(<6g/天)和糖 ⑤ 每天饮水1.5-2L。地中海饮食模式被证实对心脏最有益。' },
  { keywords: ['睡眠', '失眠'],
    reply: '成年人建议每天睡7-9小时。改善睡眠技巧：① 固定作息时间 ② 睡前1小时远离屏幕 ③ 卧室保持凉爽黑暗 ④ 避免咖啡因下午后摄入 ⑤ 适度日间运动。长期失眠应就医排查。' },
];
var chatDefaultReply = '感谢你的提问！作为AI健康顾问，我建议保持良好的生活习惯：规律作息、均衡饮食、适度运动、定期体检。如果有持续的不适症状，请务必就医咨询专业医生哦~ 🫀';

function getAIResponse(msg) {
  var text = msg.toLowerCase();
  for (var i = 0; i < chatRules.length; i++) {
    var rule = chatRules[i];
    if (rule.keywords.some(function (k) { return text.indexOf(k) !== -1; })) return rule.reply;
  }
  return chatDefaultReply;
}

function sendChat() {
  var input = byId('chatInput');
  var msg = input.value.trim();
  if (!msg) return;
  input.value = '';
  var list = byId('chatMsgs');
  // Appended, never rebuilt: earlier bubbles, and the ones that pending replies will fill, stay the
  // same elements.
  // One name for the three dots; the reply's text replaces them all.
  appendMarkup(list, markup`<div class="chat-msg user">${msg}</div><div class="chat-msg ai">${[
    markup`<span class="typing" role="img" aria-label="正在输入"></span>`,
    markup`<span class="typing" aria-hidden="true"></span><span class="typing" aria-hidden="true"></span>`,
  ]}</div>`);
  var reply = list.lastElementChild;
  list.scrollTop = list.scrollHeight;
  setTimeout(function () {
    reply.textContent = getAIResponse(msg);
    list.scrollTop = list.scrollHeight;
  }, 800 + Math.random() * 1200);
}
