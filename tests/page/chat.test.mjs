// Advisor chat: the greeting, sending and trimming, the keyword rules and their order, the typing
// indicator and the reply delay, replies landing in their own bubbles, and messages shown as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { enterText, inPage } from './raw-strings.mjs';
import { restartWith } from './harness.mjs';
import { goTo, setRandom, sharedApp, storedItems } from './session.mjs';
import { ADVISOR } from '../shared/app-facts.mjs';

const app = sharedApp({ random: 0 });

const {
  greeting: GREETING, heart: HEART, prevention: PREVENTION, pressure: PRESSURE, exercise: EXERCISE,
  diet: DIET, sleep: SLEEP, fallback: DEFAULT,
} = ADVISOR;

/** Every bubble of the list: its role, text, typing dots and how many elements it holds. */
function bubbles(page) {
  return inPage(page, () => [...document.getElementById('chatMsgs').children].map((b) => {
    const dots = [...b.childNodes];
    return {
      role: !b.classList.contains('chat-msg') ? 'not a chat-msg' : b.classList.contains('user') ? 'user'
        : b.classList.contains('ai') ? 'ai' : 'no role',
      text: b.textContent,
      typing: dots.length === 3 && dots.every((n) => n.nodeType === Node.ELEMENT_NODE
        && n.className === 'typing' && n.childNodes.length === 0),
      typingLeft: b.querySelectorAll('.typing').length,
      elements: b.querySelectorAll('*').length,
    };
  }));
}

const user = (text) => ({ role: 'user', text, typing: false, typingLeft: 0, elements: 0 });
const reply = (text) => ({ role: 'ai', text, typing: false, typingLeft: 0, elements: 0 });
const typing = { role: 'ai', text: '', typing: true, typingLeft: 3, elements: 3 };

// `typed`: the text goes in through the engine's own text insertion, as typed or pasted text does.
async function send(page, text, how = 'enter', typed = false) {
  if (typed) await page.locator('#chatInput').fill(text);
  else await enterText(page, '#chatInput', text);
  if (how === 'enter') await page.locator('#chatInput').press('Enter');
  else await page.locator('#page-chat .chat-input-row button').click();
}

const fieldValue = (page) => inPage(page, () => document.getElementById('chatInput').value);

test('the page opens with the greeting alone, the field and the send button', async () => {
  const { page, errors } = await app.fresh();
  assert.deepEqual(await bubbles(page), [reply(GREETING)]);
  assert.equal(await page.locator('#chatInput').getAttribute('placeholder'), '输入健康问题...');
  assert.equal(await page.locator('#page-chat .chat-input-row button').textContent(), '发送');
  assert.equal(await page.locator('#page-chat .chat-container #chatMsgs.chat-messages').count(), 1);
  assert.deepEqual(errors, []);
});

test('each message gets the reply of the first rule that matches', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  const cases = [
    // the examples of the rules, one per rule
    ['我很开心', HEART], ['如何预防猝死', PREVENTION], ['血压高吃什么', PRESSURE], ['每天运动多久', EXERCISE],
    ['饮食要注意什么', DIET], ['我失眠了', SLEEP], ['any tips for staying healthy?', DEFAULT],
    // every other keyword
    ['心率多少正常', HEART], ['猝死是什么', PREVENTION], ['预防感冒', PREVENTION], ['怎么锻炼', EXERCISE],
    ['吃', DIET], ['睡眠不好', SLEEP],
    // the order between rules decides
    ['预防心脏病', HEART], ['失眠会心慌吗', HEART], ['猝死和血压', PREVENTION], ['血压高要运动吗', PRESSURE],
    ['运动后吃什么', EXERCISE], ['吃完就想睡眠', DIET],
    // near misses and letters
    ['睡觉', DEFAULT], ['HEART RATE', DEFAULT], ['12345', DEFAULT], ['血 压', DEFAULT],
  ];
  const expected = [reply(GREETING)];
  for (const [message, answer] of cases) {
    await send(page, message);
    expected.push(user(message), typing);
    assert.deepEqual(await bubbles(page), expected, `${message}: user bubble and typing indicator at once`);
    assert.equal(await fieldValue(page), '', `${message}: the field is emptied`);
    await page.clock.runFor(800);
    expected[expected.length - 1] = reply(answer);
    assert.deepEqual((await bubbles(page)).at(-1), reply(answer), message);
    assert.equal(await inPage(page, (m) => getAIResponse(m), message), answer, `getAIResponse(${message})`);
  }
  assert.deepEqual(await bubbles(page), expected, 'earlier bubbles stay as they were');
  assert.deepEqual(errors, []);
});

test('a message is trimmed of spaces, tabs, no-break and ideographic spaces before it is shown and answered', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  const cases = [
    ['  我失眠了  ', '我失眠了', SLEEP],
    ['\t运动\t', '运动', EXERCISE],
    ['\u00a0血压\u00a0', '血压', PRESSURE],
    ['\u3000吃饭\u3000', '吃饭', DIET],
    [' \t\u00a0\u3000 hello \u3000\u00a0\t ', 'hello', DEFAULT],
    ['  早 睡\u3000早 起 ', '早 睡\u3000早 起', DEFAULT],
  ];
  for (const [typed, shown, answer] of cases) {
    await send(page, typed, 'enter', true);
    await page.clock.runFor(800);
    assert.deepEqual((await bubbles(page)).slice(-2), [user(shown), reply(answer)], JSON.stringify(typed));
    assert.equal(await fieldValue(page), '');
  }
  assert.deepEqual(errors, []);
});

test('a blank field sends nothing, by Enter or by the button, and keeps its white space', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  for (const blank of ['', ' ', '   ', '\t', '\u00a0', '\u3000\u3000', ' \t\u00a0\u3000 ']) {
    for (const how of ['enter', 'button']) {
      await send(page, blank, how);
      await page.clock.runFor(2500);
      assert.deepEqual(await bubbles(page), [reply(GREETING)], `${JSON.stringify(blank)} by ${how}`);
      assert.equal(await fieldValue(page), blank, `${JSON.stringify(blank)} by ${how}: the field keeps it`);
    }
  }
  assert.deepEqual(errors, []);
});

test('the button sends as Enter does', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  await send(page, '怎么吃', 'button');
  assert.deepEqual(await bubbles(page), [reply(GREETING), user('怎么吃'), typing]);
  await page.clock.runFor(800);
  assert.deepEqual(await bubbles(page), [reply(GREETING), user('怎么吃'), reply(DIET)]);
  assert.equal(await fieldValue(page), '');
  assert.deepEqual(errors, []);
});

test('the reply replaces the typing dots after 800 ms plus the random part of under 1200 ms', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  const cases = [
    { random: 0, stillTyping: 799, replied: 800 },
    { random: 0.5, stillTyping: 1399, replied: 1400 },
    { random: 0.999, stillTyping: 1997, replied: 1999 },
    { random: 0.9999999, stillTyping: 1998, replied: 2000 },
  ];
  for (const { random, stillTyping, replied } of cases) {
    await setRandom(page, random);
    await send(page, '我失眠了');
    assert.deepEqual((await bubbles(page)).at(-1), typing, `random ${random}: dots at once`);
    await page.clock.runFor(stillTyping);
    assert.deepEqual((await bubbles(page)).at(-1), typing, `random ${random}: still typing at ${stillTyping} ms`);
    await page.clock.runFor(replied - stillTyping);
    assert.deepEqual((await bubbles(page)).at(-1), reply(SLEEP), `random ${random}: replied at ${replied} ms`);
  }
  assert.deepEqual(errors, []);
});

test('two quick messages are each answered in their own bubble, whichever reply comes first', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  // random 0.9 gives 1880 ms, random 0 gives 800 ms; the second message follows 300 ms after the first
  const cases = [
    { name: 'the later reply first', randoms: [0.9, 0], firstReplyAt: 1100, lateIndex: 0 },
    { name: 'in order', randoms: [0, 0.9], firstReplyAt: 800, lateIndex: 1 },
  ];
  for (const { name, randoms, firstReplyAt, lateIndex } of cases) {
    await restartWith(page);
    await goTo(page, 'chat');
    await setRandom(page, randoms[0]);
    await send(page, '我失眠了');
    await page.clock.runFor(300);
    await setRandom(page, randoms[1]);
    await send(page, '血压高怎么办');
    const both = [reply(SLEEP), reply(PRESSURE)];
    assert.deepEqual(await bubbles(page),
      [reply(GREETING), user('我失眠了'), typing, user('血压高怎么办'), typing], `${name}: all four bubbles in order`);
    await page.clock.runFor(firstReplyAt);
    const halfway = [reply(GREETING), user('我失眠了'), both[0], user('血压高怎么办'), both[1]];
    halfway[2 + 2 * lateIndex] = typing;
    assert.deepEqual(await bubbles(page), halfway, `${name}: the early reply in its own bubble`);
    await page.clock.runFor(2000);
    assert.deepEqual(await bubbles(page),
      [reply(GREETING), user('我失眠了'), both[0], user('血压高怎么办'), both[1]], `${name}: no dots left`);
  }
  assert.deepEqual(errors, []);
});

test('a reply due while another page is shown is in place on return', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  await send(page, '预防');
  await goTo(page, 'reminders');
  await page.clock.runFor(1100);
  await goTo(page, 'chat');
  assert.deepEqual(await bubbles(page), [reply(GREETING), user('预防'), reply(PREVENTION)]);
  assert.equal(await page.locator('#chatMsgs .chat-msg').last().isVisible(), true);
  assert.deepEqual(errors, []);
});

test('markup and ampersands in a message are shown as typed and create no element', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  const cases = [
    '<b>加粗</b> 血压',
    'Tom & Jerry &amp; &lt;i&gt; &#60;b&#62;',
    '<i>a</i><br><hr>"quoted" \'single\' </div>',
  ];
  for (const message of cases) {
    await send(page, message);
    await page.clock.runFor(800);
    assert.deepEqual((await bubbles(page)).slice(-2),
      [user(message), reply(message.includes('血压') ? PRESSURE : DEFAULT)], message);
  }
  assert.equal(await page.locator('#chatMsgs b, #chatMsgs i, #chatMsgs br, #chatMsgs hr').count(), 0);
  // The escape under every value in built markup: read back as element content, the escaped text is
  // the text itself and makes no element, so nothing in it can run.
  for (const text of [...cases, '<a href="x">&amp;\'</a>', '&lt;&gt;&amp;&#60;', '<img src=x onerror="window.__pwned=1">']) {
    assert.deepEqual(await inPage(page, (s) => {
      const parsed = document.createElement('template');
      parsed.innerHTML = escapeHtml(s);
      return { text: parsed.content.textContent, elements: parsed.content.querySelectorAll('*').length };
    }, text), { text, elements: 0 }, text);
  }
  assert.deepEqual(errors, []);
});

test('the list scrolls to its newest bubble on sending and on each reply', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  const gap = () => inPage(page, () => {
    const list = document.getElementById('chatMsgs');
    return { gap: list.scrollHeight - list.clientHeight - list.scrollTop, overflow: list.scrollHeight > list.clientHeight };
  });
  const messages = ['心率', '预防', '血压', '运动', '饮食', '睡眠', '你好'];
  for (const m of messages) {
    await send(page, m);
    assert.ok((await gap()).gap <= 1, `${m}: at the bottom after sending`);
    await page.clock.runFor(800);
    assert.ok((await gap()).gap <= 1, `${m}: at the bottom after the reply`);
  }
  assert.equal((await gap()).overflow, true, 'the list is long enough to scroll');
  assert.deepEqual(errors, []);
});

test('the conversation is kept nowhere: nothing stored, the next start shows the greeting alone', async () => {
  const { page, errors } = await app.fresh();
  await goTo(page, 'chat');
  await send(page, '我失眠了');
  await page.clock.runFor(800);
  assert.deepEqual(await storedItems(page), {});
  await restartWith(page);
  assert.deepEqual(await bubbles(page), [reply(GREETING)]);
  assert.deepEqual(errors, []);
});
