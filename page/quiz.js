// ==================== Risk assessment ====================
var quizData = [
  { q: '1. 你的年龄范围是？', opts: ['18-25岁', '26-35岁', '36-45岁', '46岁以上'], scores: [0, 1, 2, 3] },
  { q: '2. 是否有心脏病家族史？', opts: ['无', '有，一级亲属（父母/兄弟姐妹）', '有，二级亲属'], scores: [0, 3, 1] },
  { q: '3. 平均每周运动时长？', opts: ['5小时以上', '2-5小时', '1-2小时', '几乎不运动'], scores: [0, 1, 2, 3] },
  { q: '4. 睡眠质量如何？', opts: ['很好，7-8小时', '一般，5-7小时', '较差，<5小时', '经常熬夜'], scores: [0, 1, 2, 3] },
  { q: '5. 是否有吸烟习惯？', opts: ['不吸烟', '偶尔', '每天<10支', '每天≥10支'], scores: [0, 1, 2, 3] },
  { q: '6. 体检血压情况？', opts: ['正常', '偏高（130-139）', '高血压（≥140）', '不清楚'], scores: [0, 2, 3, 1] },
  { q: '7. 是否有胸痛/胸闷经历？', opts: ['从未', '偶尔', '经常', '有过剧烈胸痛'], scores: [0, 1, 2, 3] },
  { q: '8. 工作压力程度？', opts: ['轻松', '一般', '较大', '非常大/996'], scores: [0, 1, 2, 3] },
];
var quizStep = 0;
var quizScore = 0;

// The highest possible total (24): the sum of every question's highest score.
var quizMaxScore = quizData.reduce(function (sum, item) { return sum + Math.max.apply(null, item.scores); }, 0);

// Bands by total, lowest first; a total belongs to the first band whose `upTo` it does not pass.
var riskLevels = [
  { upTo: 6, name: '低风险', styleClass: 'low', color: 'var(--green)', icon: '✅',
    advice: '你的生活方式较健康，猝死风险较低。保持当前习惯，建议每年体检。' },
  { upTo: 14, name: '中等风险', styleClass: 'medium', color: 'var(--orange)', icon: '⚠️',
    advice: '存在一定风险因素，建议改善作息、增加运动、控制烟酒。定期体检不可忽视。' },
  { upTo: Infinity, name: '高风险', styleClass: 'high', color: 'var(--red)', icon: '🚨',
    advice: '存在较多危险因素，强烈建议尽快就医进行全面检查，改善生活方式！' },
];

function startQuiz() {
  // From the retry button, which is hidden now, the focus goes on to the first question's options.
  var fromRetry = document.activeElement === byId('quizRetry');
  var byKeyboard = keyboardHasFocus();
  quizStep = 0;
  quizScore = 0;
  byId('quizResult').style.display = 'none';
  byId('quizRetry').style.display = 'none';
  showQuizQ();
  if (fromRetry) passFocus(byId('quizOpts').firstElementChild, byKeyboard);
}

function showQuizQ() {
  if (quizStep >= quizData.length) {
    showQuizResult();
    return;
  }
  var item = quizData[quizStep];
  byId('quizQ').textContent = item.q;
  byId('quizProgress').textContent = '第 ' + (quizStep + 1) + '/' + quizData.length + ' 题';
  // Each question's options in a new group: a screen reader names the group that the focus enters,
  // and the focus never enters one it is already in, whatever its new label says.
  var group = byId('quizOpts').cloneNode(false);
  setMarkup(group, markup`${item.opts.map(function (opt, i) {
    return markup`<button class="quiz-opt" data-index="${i}" onclick="answerQuiz(+this.dataset.index)">${opt}</button>`;
  })}`);
  byId('quizOpts').replaceWith(group);
}

function answerQuiz(idx) {
  var item = quizData[quizStep];
  // Only an option of the question on view counts; anything else would corrupt the total.
  if (!item || item.scores[idx] === undefined) return;
  var byKeyboard = keyboardHasFocus();
  quizScore += item.scores[idx];
  quizStep++;
  showQuizQ();
  // The answered option is gone with its question: the focus goes on to the next question's first
  // option, or after the last to the retry button, which the result describes.
  passFocus(quizStep < quizData.length ? byId('quizOpts').firstElementChild : byId('quizRetry'), byKeyboard);
}

function showQuizResult() {
  byId('quizQ').textContent = '';
  byId('quizProgress').textContent = '';
  byId('quizOpts').textContent = '';

  var total = quizScore;
  var level = riskLevels.find(function (l) { return total <= l.upTo; });
  var index = Math.min(100, Math.round((total / quizMaxScore) * 100));

  var box = byId('quizResult');
  box.style.display = 'block';
  box.className = 'quiz-result ' + level.styleClass;
  setMarkup(box, markup`${[
    markup`<div style="font-size:48px">${level.icon}</div>`,
    markup`<div style="font-size:22px;font-weight:700;margin:8px 0">${level.name}</div>`,
    markup`<div class="risk-meter"><div class="risk-bar"></div></div>`,
    markup`<div style="font-size:12px;color:var(--text3)">风险指数: ${index}%</div>`,
    markup`<div style="font-size:13px;color:var(--text2);margin-top:12px;line-height:1.6">${level.advice}</div>`,
  ]}`);
  box.children[1].style.color = level.color;
  var bar = box.querySelector('.risk-bar');
  bar.style.width = index + '%';
  bar.style.background = level.color;
  byId('quizRetry').style.display = 'block';

  localStorage.setItem('riskLevel', level.name);
  localStorage.setItem('riskScore', String(total));
  byId('riskSummary').textContent = level.name + ' · 上次评估得分 ' + total + '/' + quizMaxScore;
}

// The stored score is shown unchecked, as stored. The page always writes both keys; should the score
// alone be missing, the level is shown on its own rather than the word "null".
function showStoredRisk() {
  var level = localStorage.getItem('riskLevel');
  if (!level) return;
  var score = localStorage.getItem('riskScore');
  byId('riskSummary').textContent = score === null ? level : level + ' · 得分 ' + score + '/' + quizMaxScore;
}

// Start-up.
showStoredRisk();
