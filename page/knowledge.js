// ==================== First-aid guides ====================
// A guide's body: heading (the card title unless `heading` says otherwise), an optional introduction,
// the steps, an optional warning in its own colour. A step given as a pair is a bold lead-in followed
// by plain text.
var knowledgeBase = [
  {
    id: 'cpr', icon: '❤️', title: '心肺复苏 CPR', desc: '心脏骤停时的胸外按压与人工呼吸',
    content: {
      intro: '当患者无意识、无呼吸或仅有濒死喘息时，立即进行CPR。',
      steps: [
        '确认环境安全，检查患者反应',
        '呼叫急救：拨打120，取AED',
        '双手掌根重叠，置于胸骨下半段',
        '按压深度5-6cm，频率100-120次/分钟',
        '每30次按压后，进行2次人工呼吸',
        '持续进行，直到AED到达或急救人员接手',
      ],
      warning: { color: '#F59E0B', text: '⚠️ 黄金抢救时间仅4分钟，及时CPR可提高生存率2-3倍！' },
    },
  },
  {
    id: 'aed', icon: '⚡', title: 'AED 使用指南', desc: '自动体外除颤器的操作步骤',
    content: {
      intro: 'AED是公共场所常见的救命设备，任何人都可以使用。',
      steps: [
        '开机：按下电源按钮',
        '贴电极片：按图示贴在患者裸露的胸部（右上胸、左下胸）',
        '插上电极连接线',
        'AED自动分析心律，请勿触碰患者',
        '如需电击，AED会语音提示"建议电击"，按下电击按钮',
        '电击后立即继续CPR，2分钟后AED会再次分析',
      ],
    },
  },
  {
    id: 'heimlich', icon: '🫁', title: '海姆立克急救法', desc: '异物窒息时的腹部冲击法',
    content: {
      intro: '适用于成人气道异物梗阻。患者无法说话、呼吸困难、面色发紫。',
      steps: [
        '站在患者背后，双臂环抱其腰部',
        '一手握拳，拇指侧对准肚脐上方两横指处',
        '另一手抓住拳头，快速向内上方冲击',
        '每次冲击应有力、快速，连续5次',
        '检查口腔是否有异物排出，必要时重复操作',
      ],
    },
  },
  {
    id: 'fast', icon: '🧠', title: '脑卒中 FAST 识别', desc: '快速判断中风的4个信号',
    content: {
      heading: '脑卒中FAST识别法',
      intro: '每延迟1分钟，就有190万个脑细胞死亡。快速识别至关重要。',
      steps: [
        ['F (Face 面部)', '：让患者微笑，是否一侧面部下垂？'],
        ['A (Arms 手臂)', '：让患者闭眼双臂平举，是否一侧无力下垂？'],
        ['S (Speech 语言)', '：让患者重复简单句子，是否含糊不清？'],
        ['T (Time 时间)', '：出现以上任一症状，立即拨打120！'],
      ],
      warning: { color: '#EF4444', text: '🚨 记住：时间就是大脑！溶栓治疗窗口仅4.5小时。' },
    },
  },
  {
    id: 'bleed', icon: '🩸', title: '大出血止血法', desc: '严重外伤出血的紧急处理',
    content: {
      steps: [
        '立即用干净布料直接压迫伤口',
        '持续用力按压至少10分钟，不要中途掀开查看',
        '如血液浸透，在原敷料上加层，不要移除底层',
        '抬高出血部位（高于心脏）',
        '如四肢大出血，可使用止血带（记录绑扎时间）',
        '保持患者温暖，防止休克',
      ],
    },
  },
  {
    id: 'burn', icon: '🔥', title: '烧伤急救处理', desc: '不同烧伤程度的应急措施',
    content: {
      steps: [
        '立即用流动冷水冲洗烧伤部位至少15分钟',
        '小心脱去烧伤处的衣物和首饰（不要强行撕扯）',
        '用干净保鲜膜或无菌敷料覆盖伤处',
        '不要涂抹牙膏、酱油等偏方！',
        '大面积烧伤（>10%体表面积）立即就医',
        '化学烧伤：大量清水冲洗30分钟以上',
      ],
    },
  },
];

function guideHeading(guide) {
  return guide.content.heading || guide.title;
}

function guideBody(guide) {
  var content = guide.content;
  return markup`${[
    markup`<h2>${guide.icon + ' ' + guideHeading(guide)}</h2>`,
    content.intro ? markup`<p>${content.intro}</p>` : [],
    markup`<div class="kb-steps">${content.steps.map(function (step) {
      return Array.isArray(step)
        ? markup`<div class="kb-step"><strong>${step[0]}</strong>${step[1]}</div>`
        : markup`<div class="kb-step">${step}</div>`;
    })}</div>`,
    content.warning ? markup`<p class="kb-warning">${content.warning.text}</p>` : [],
  ]}`;
}

function renderKnowledge() {
  setMarkup(byId('kbGrid'), markup`${knowledgeBase.map(function (guide, i) {
    return markup`<div class="kb-card" role="button" tabindex="0" data-index="${i}" onclick="showKBDetail(knowledgeBase[this.dataset.index].id)" onkeydown="activateOnKey(event)">${[
      markup`<div class="kb-icon">${guide.icon}</div>`,
      markup`<div class="kb-title">${guide.title}</div>`,
      markup`<div class="kb-desc">${guide.desc}</div>`,
    ]}</div>`;
  })}`);
}

// The guide on show, whose card takes the focus back when the overlay closes.
var kbOpenGuide = null;

function showKBDetail(id) {
  var guide = knowledgeBase.find(function (g) { return g.id === id; });
  if (!guide) return;
  kbOpenGuide = guide;
  var inner = byId('kbDetailInner');
  setMarkup(inner, markup`${guideBody(guide)}<button class="kb-close" aria-label="关闭" onclick="closeKB()">✕ 关闭</button>`);
  if (guide.content.warning) inner.querySelector('.kb-warning').style.color = guide.content.warning.color;
  var overlay = byId('kbDetail');
  overlay.setAttribute('aria-label', guideHeading(guide));
  overlay.classList.add('show');
  // The close button takes the focus, without scrolling to it: the guide opens at its top.
  passFocus(overlay.querySelector('.kb-close'), false);
  // A long guide read to its end must not leave the next one opened half-way down.
  overlay.scrollTop = 0;
}

function closeKB() {
  var byKeyboard = keyboardHasFocus();
  var overlay = byId('kbDetail');
  var wasOpen = overlay.classList.contains('show');
  overlay.classList.remove('show');
  if (wasOpen && kbOpenGuide) passFocus(byId('kbGrid').children[knowledgeBase.indexOf(kbOpenGuide)], byKeyboard);
}

// Whether a guide is on view: open, and on the page that is shown.
function guideOnView() {
  return byId('kbDetail').classList.contains('show') && byId('page-knowledge').classList.contains('active');
}

// A guide still open when its page is entered again takes the focus back from the sidebar.
function focusOpenGuide() {
  if (guideOnView()) passFocus(byId('kbDetail').querySelector('.kb-close'), keyboardHasFocus());
}

// The guide is a modal dialog: Escape closes it, the focus going back to its card (and then nothing
// else sees the key, so the application stays open), and Tab stays on its close button, its one
// control.
function guideKeys(e) {
  if (!guideOnView()) return;
  if (e.key === 'Escape' && !isComposingKey(e)) {
    e.stopImmediatePropagation();
    closeKB();
  } else if (isTabKey(e)) {
    e.preventDefault();
    passFocus(byId('kbDetail').querySelector('.kb-close'), true);
  }
}

// Start-up: only a click on the dimmed backdrop itself closes; clicks inside the panel do not.
byId('kbDetail').addEventListener('click', function (e) {
  if (e.target === e.currentTarget) closeKB();
});
document.addEventListener('keydown', guideKeys);
