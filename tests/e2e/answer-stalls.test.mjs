// No answer holds the window: the page's thread is watched while answers of hard shapes
// stream in and while their conversations are opened again after a restart. Markdown is
// parsed in the formatting worker, served from the app's own scheme; ordinary answers are
// drawn formatted through it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./signed-in-app.mjs";
import { chunksOf, ordinaryAnswers, shapes } from "./pathological-shapes.mjs";
import { openConversation, streamAnswer } from "./page-stalls.mjs";

/** The goal for the longest task on the page: each run prints the figures against it. */
const STALL_MS = 200;
/** The verdict's bound. A task's length follows the machine's speed and load, so the test
 * fails only past what a real fault makes: parsing back on the page's thread held it for 2.4
 * to 11.6 s on these shapes, while the paced work measures 50 to 210 ms on a loaded machine. */
const STALL_LIMIT_MS = 1_000;

let started;
before(async () => {
  started = await startSignedIn({ label: "answer-stalls", extra: { CORVANE_PRODUCT_RENDERING: "1" } });
});
after(async () => {
  await started?.desktop.stop();
});

test("an ordinary answer is formatted through the worker: headings, lists, tables, code, no plain text", async () => {
  const answer = ordinaryAnswers()[5];
  await streamAnswer(started, "Ordinary answer", answer, chunksOf(answer, 200));
  const drawn = await started.page(
    `const body = [...document.querySelectorAll(".chat-column .message.assistant .markdown")].pop();
     return { h2: body.querySelectorAll("h2").length, table: body.querySelectorAll("table").length,
              code: body.querySelectorAll(".code-block").length, quote: body.querySelectorAll("blockquote").length,
              plain: body.querySelectorAll(".markdown-plain").length };`,
  );
  const sections = answer.split("## Step ").length - 1;
  assert.equal(drawn.h2, sections);
  assert.ok(drawn.table >= sections - 1 && drawn.code >= sections - 1 && drawn.quote >= sections - 1, JSON.stringify(drawn));
  assert.equal(drawn.plain, 0);
});

test(`no answer holds the page's thread (goal ${STALL_MS} ms a task), streamed or opened again after a restart`, async () => {
  const worst = [];
  for (const [name, make] of shapes) {
    const answer = make();
    const { longest } = await streamAnswer(started, `Shape: ${name}`, answer, chunksOf(answer));
    worst.push({ name, streamed: Math.round(longest) });
  }
  // A restart: the page starts again from what it stored.
  await started.page(`window.__before = true; location.reload();`);
  await started.waitInPage(`return !window.__before && document.querySelector(".thread-item") !== null;`, "the stored conversations");
  const stored = await started.page(`return [...document.querySelectorAll(".thread-item")].map((el) => el.textContent);`);
  for (const entry of worst) {
    if (!stored.some((title) => title.includes(`Shape: ${entry.name}`))) continue;
    entry.reopened = Math.round((await openConversation(started, `Shape: ${entry.name}`)).longest);
  }
  console.log("Longest task per shape (ms):\n" + worst.map((w) => `  ${w.name.padEnd(44)} streamed ${w.streamed}  reopened ${w.reopened ?? "not stored"}`).join("\n"));
  const over = worst.flatMap((w) => [w.streamed, w.reopened ?? 0]).filter((ms) => ms >= STALL_MS).length;
  console.log(`Tasks at or over the ${STALL_MS} ms goal: ${over}`);
  for (const entry of worst) {
    assert.ok(entry.streamed < STALL_LIMIT_MS, `${entry.name}: streamed, a task of ${entry.streamed} ms`);
    if (entry.reopened !== undefined) assert.ok(entry.reopened < STALL_LIMIT_MS, `${entry.name}: reopened, a task of ${entry.reopened} ms`);
  }
});
