// A long stored conversation in the real app: it opens at its end with only the answers near
// there built, the others waiting in boxes of an estimated height; scrolling up builds them
// without moving what is in view, and a copy of a selection reaching them gets their text.
// Screenshots go to build/screenshots/.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./signed-in-app.mjs";
import { saveScreenshot } from "./screenshots.mjs";

const PAIRS = 30;

let desktop;
let app;
let page;
let waitInPage;

// Prose, a list, a table and code: an answer several screens high once drawn.
function longAnswer(i) {
  const part = (n) =>
    `## Part ${n} of answer ${i}\n\nProse for part ${n}, with **bold**, \`code\` and a [link](https://example.com/${n}).\n\n` +
    `- one\n- two\n\n| a | b |\n|---|---|\n| ${n} | ${i} |\n\n\`\`\`ts\nconst value${n} = ${n} * ${i};\n\`\`\`\n\n`;
  let text = "";
  for (let n = 0; n < 6; n++) text += part(n);
  return `${text}Answer ${i} ends here.`;
}

// About 230 KB, and past the size from which a stored answer is shelved in parts.
const PLAIN_TAILS = [
  { title: "Plain tail", lines: 2000 },
  { title: "Plain tail in parts", lines: 4000 },
];

// Past the formatted part's size the rest of an answer shows as plain text, in slices laid out
// only near the view.
function plainTailAnswer(lineCount) {
  const lines = [];
  for (let n = 0; n < lineCount; n++) lines.push(`Line ${n} of a long log, ${"with words that wrap ".repeat(n % 7)}end.`);
  return `${"Formatted prose before the log, with **bold** text.\n\n".repeat(1000)}${lines.join("\n")}`;
}

function storedConversation() {
  const now = Date.now();
  const plainThreads = PLAIN_TAILS.map(({ title, lines }, i) => {
    const at = now - 60_000 * (i + 1);
    const plain = [
      { id: `pq${i}`, role: "user", content: "Show the log", createdAt: at, agentId: "auto", modelId: "vision-1" },
      { id: `pa${i}`, role: "assistant", content: plainTailAnswer(lines), createdAt: at, agentId: "auto", modelId: "vision-1" },
    ];
    return { id: `plain${i}`, title, createdAt: at, updatedAt: at, agentId: "auto", modelId: "vision-1", messages: plain };
  });
  const messages = [];
  for (let i = 0; i < PAIRS; i++) {
    messages.push({ id: `q${i}`, role: "user", content: `Question ${i}`, createdAt: now, agentId: "auto", modelId: "vision-1" });
    messages.push({ id: `a${i}`, role: "assistant", content: longAnswer(i), createdAt: now, agentId: "auto", modelId: "vision-1" });
  }
  return JSON.stringify([{ id: "long", title: "Long history", createdAt: now, updatedAt: now, agentId: "auto", modelId: "vision-1", messages }, ...plainThreads]);
}

// Messages fade in when they appear: the picture is taken once they have.
const screenshot = (name) => saveScreenshot(app.session, name, { settleMs: 700 });

before(async () => {
  const started = await startSignedIn({ label: "long-conversation" });
  ({ desktop, app, page, waitInPage } = started);
  // Stored while the main screen is up, then read by a fresh page, as after a restart.
  await page(`localStorage.setItem("cv.threads.v1", arguments[0]); window.__before = true; location.reload();`, storedConversation());
  await waitInPage(`return !window.__before && document.querySelector(".thread-item") !== null;`, "the stored conversation in the list");
});

after(async () => {
  await desktop?.stop();
});

// Which answer bodies hold their elements, and where the view stands.
const LIST_STATE = `
  const list = document.querySelector(".chat-scroll");
  const bodies = [...document.querySelectorAll(".message-body .markdown")];
  const view = list.getBoundingClientRect();
  return {
    built: bodies.map((b, i) => (b.childNodes.length > 0 ? i : -1)).filter((i) => i >= 0),
    boxes: bodies.map((b) => b.style.height),
    toEnd: list.scrollHeight - list.scrollTop - list.clientHeight,
    // Bodies in the view, or within a view above or below it, still empty.
    emptyNear: bodies.filter((b) => {
      const r = b.getBoundingClientRect();
      return b.childNodes.length === 0 && r.bottom > view.top - view.height && r.top < view.bottom + view.height;
    }).length,
  };`;

// Notes the first element matching `selector` whose top lies more than `below` px into the
// view, then steps the view up by STEP px at once; returns where that element stood.
const STEP = 400;
const stepUpFrom = (selector, below) => `
  const list = document.querySelector(".chat-scroll");
  const view = list.getBoundingClientRect();
  const seen = [...document.querySelectorAll("${selector}")].find((el) => el.getBoundingClientRect().top > view.top + ${below});
  window.__anchor = seen;
  const top = seen.getBoundingClientRect().top;
  list.scrollTo({ top: list.scrollTop - ${STEP}, behavior: "instant" });
  return { top, text: seen.textContent };`;

// Counts the frames drawn from now on, up to twenty, in window.__frames.
const COUNT_FRAMES = `window.__frames = 0; const tick = () => { if (++window.__frames < 20) requestAnimationFrame(tick); }; requestAnimationFrame(tick);`;

it("opens at its end with only the answers near there built; the others wait in boxes of an estimated height", async () => {
  await page(`document.querySelector(".thread-item").click();`);
  await waitInPage(`return document.querySelectorAll(".chat-column .message").length === ${PAIRS * 2};`, "the conversation");
  // Those in view are drawn with it, those near right after.
  const state = await waitInPage(`${LIST_STATE.replace("return {", "const s = {")}; return s.toEnd < 2 && s.emptyNear === 0 ? s : null;`, "the view at the end, the answers near it drawn");
  assert.ok(state.built.includes(PAIRS - 1), `the last answer is drawn: ${state.built}`);
  assert.ok(state.built.length <= 4, `only the answers near the end are built: ${state.built}`);
  assert.match(state.boxes[0], /^\d+px$/, "an answer far above waits in a box with a height");
  await screenshot("long-conversation-end-dark.png");
});

it("scrolling up builds the answers coming near without moving what is in view", async () => {
  // Halfway up at once, as a scrollbar drag would: the answers there are built.
  await page(`const list = document.querySelector(".chat-scroll"); list.scrollTo({ top: list.scrollHeight / 2, behavior: "instant" });`);
  await waitInPage(`${LIST_STATE.replace("return {", "const s = {")}; return s.emptyNear === 0;`, "the answers near the middle built");
  // A question in view, then a step up that brings unbuilt answers within reach above.
  const before = await page(stepUpFrom(".message.user", 450));
  await waitInPage(`${LIST_STATE.replace("return {", "const s = {")}; return s.emptyNear === 0;`, "the answers above built");
  const after = await page(`return window.__anchor.getBoundingClientRect().top;`);
  assert.ok(Math.abs(after - (before.top + STEP)) <= 1, `${before.text} was at ${before.top}, now at ${after}: expected ${before.top + STEP}`);
  await screenshot("long-conversation-middle-dark.png");
});

// A jump up (a scrollbar drag) that lands on an answer never built: its box starts above the
// view and reaches 200 px into it. Built, the answer comes out taller or shorter than its
// estimate; the question after it, in view, is followed every frame for twenty frames.
const JUMP_ONTO_UNBUILT = `
  const list = document.querySelector(".chat-scroll");
  const view = list.getBoundingClientRect();
  const box = [...document.querySelectorAll(".message-body .markdown")]
    .filter((b) => b.childNodes.length === 0 && b.getBoundingClientRect().bottom < view.top - 2 * view.height)
    .at(-1);
  const seen = box.closest(".message").nextElementSibling;
  list.scrollTo({ top: list.scrollTop + box.getBoundingClientRect().bottom - view.top - 200, behavior: "instant" });
  const top = seen.getBoundingClientRect().top;
  const track = { box, estimate: box.getBoundingClientRect().height, tops: [] };
  window.__jump = track;
  const tick = () => {
    track.tops.push(seen.getBoundingClientRect().top);
    if (track.tops.length < 20) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return { top, text: seen.textContent };`;

it("a jump up onto an answer never built keeps the text in view in place while it is built", async () => {
  const before = await page(JUMP_ONTO_UNBUILT);
  const seen = await waitInPage(
    `const t = window.__jump; return t.tops.length < 20 ? null : { tops: t.tops, built: t.box.childNodes.length > 0, grew: t.box.getBoundingClientRect().height - t.estimate };`,
    "twenty frames",
  );
  // The fixture's answers are not as high as their estimates: the build changes the height.
  assert.ok(seen.built && Math.abs(seen.grew) >= 20, `the answer was built and changed height: ${JSON.stringify(seen)}`);
  const moved = Math.max(...seen.tops.map((top) => Math.abs(top - before.top)));
  assert.ok(moved <= 2, `${before.text} was at ${before.top}, then at ${seen.tops.map(Math.round)}`);
});

it("a copy of a selection over the whole conversation gets the text of answers never built", async () => {
  const copied = await page(`
    const bodies = [...document.querySelectorAll(".message-body .markdown")];
    const first = bodies[0];
    const unbuilt = first.childNodes.length === 0;
    const selection = document.getSelection();
    selection.selectAllChildren(document.querySelector(".chat-column"));
    document.dispatchEvent(new Event("copy", { bubbles: true }));
    const text = selection.toString();
    selection.removeAllRanges();
    return { unbuilt, first: text.includes("Answer 0 ends here."), last: text.includes("Answer ${PAIRS - 1} ends here.") };`);
  assert.deepEqual(copied, { unbuilt: true, first: true, last: true });
});

// Slices of the plain text are laid out only once near the view, a frame after the jump to the
// end: the view must still stand at the end then.
for (const { title } of PLAIN_TAILS)
it(`a conversation ending in a long plain-text answer opens at its end and stays there (${title})`, async () => {
  await page(`[...document.querySelectorAll(".thread-title")].find((item) => item.textContent === arguments[0]).click();`, title);
  await waitInPage(`return document.querySelectorAll(".chat-column .message").length === 2 && document.querySelector(".markdown-plain-slice") !== null;`, "the conversation with its plain text");
  // Twenty frames for the slices near the end to be laid out. The answer's formatted head
  // comes from the formatting worker and may be drawn only after them on a busy machine, the
  // view going back to the end a frame later: so the view must come to the end (a view left
  // above it never does), then stay there for twenty frames more.
  await page(COUNT_FRAMES);
  await waitInPage(`if (window.__frames < 20) return null; ${LIST_STATE.replace("return {", "const s = {")}; return s.toEnd < 2 ? s : null;`, "the view at the end");
  await page(COUNT_FRAMES);
  const state = await waitInPage(`if (window.__frames < 20) return null; ${LIST_STATE}`, "twenty frames");
  assert.ok(state.toEnd < 2, `the view is ${state.toEnd} px above the end`);
  await screenshot(`long-conversation-${title.toLowerCase().replaceAll(" ", "-")}-dark.png`);
});

// A scroll that is not the user's wheel, keys or scrollbar (a selection dragged upwards, a
// focus) leaves the view pinned; slices laid out above must not take it back to the end.
it("a scroll away from the end by other means stays where it went while slices above are laid out", async () => {
  const before = await page(`${COUNT_FRAMES} ${stepUpFrom(".markdown-plain-slice", 200)}`);
  const after = await waitInPage(`return window.__frames < 20 ? null : window.__anchor.getBoundingClientRect().top;`, "twenty frames");
  assert.ok(Math.abs(after - (before.top + STEP)) <= 1, `the slice was at ${before.top}, now at ${after}: expected ${before.top + STEP}`);
});
