#!/usr/bin/env node
// The page's thread while answers are formatted, in the real app on a private desktop: for
// each shape of the pathological set (tests/e2e/pathological-shapes.mjs), an answer of 10 MB
// and 10 ordinary answers, the longest task on the page while the answer streams in and until
// it is drawn (a timer loop's longest gap: WebKit has no long-task observer), the time from the send to
// the finished render, and the longest task when its conversation is opened again after a
// restart (a reload of the page from what it stored). For the ordinary answers it also counts
// the blocks drawn as plain text (a formatting step past its deadline shows so; there should be
// none). Prints numbers only; it asserts nothing. Run it against two builds to compare:
//   node bench/answer_stalls.mjs                              # build/corvane-studio
//   CORVANE_BIN=/path/to/other/corvane-studio node bench/answer_stalls.mjs --label before
import { parseArgs } from "node:util";
import { startSignedIn } from "../tests/e2e/signed-in-app.mjs";
import { chunksOf, ordinaryAnswers, shapes } from "../tests/e2e/pathological-shapes.mjs";
import { openConversation, streamAnswer } from "../tests/e2e/page-stalls.mjs";

const { values: opts } = parseArgs({
  options: {
    label: { type: "string", default: process.env.CORVANE_BIN ?? "build/corvane-studio" },
    only: { type: "string", default: "" },
    "no-ordinary": { type: "boolean", default: false },
  },
});

const cases = [
  ...shapes.map(([name, make]) => ({ name, make, chunk: 4000 })),
  // Too large for web storage: it is not opened again.
  { name: "answer of 10 MB", make: () => ordinaryAnswers()[9].repeat(167), chunk: 100_000 },
  ...(opts["no-ordinary"] ? [] : ordinaryAnswers().map((answer, i) => ({ name: `ordinary ${i + 1} (${answer.length} chars)`, make: () => answer, chunk: 200, ordinary: true }))),
].filter((c) => !opts.only || c.name.includes(opts.only));

const started = await startSignedIn({ label: "bench-stalls", extra: { CORVANE_PRODUCT_RENDERING: "1" } });
const rows = [];
try {
  for (const c of cases) {
    const answer = c.make();
    const t0 = performance.now();
    const streamed = await streamAnswer(started, `Case: ${c.name}`, answer, chunksOf(answer, c.chunk), 1_800_000);
    // The watch ran one second past the finished render.
    const finished = performance.now() - t0 - 1000;
    const plain = c.ordinary
      ? await started.page(`const body = [...document.querySelectorAll(".chat-column .message.assistant .markdown")].pop(); return body.querySelectorAll(".markdown-plain").length;`)
      : null;
    rows.push({ name: c.name, streamed: streamed.longest, finished, plain });
    console.error(`  ${c.name}: streamed, longest task ${Math.round(streamed.longest)} ms`);
  }
  await started.page(`window.__before = true; location.reload();`);
  await started.waitInPage(`return !window.__before && document.querySelector(".thread-item") !== null;`, "the stored conversations", 300_000);
  const stored = await started.page(`return [...document.querySelectorAll(".thread-item")].map((el) => el.textContent);`);
  for (const row of rows) {
    if (!stored.some((title) => title.includes(`Case: ${row.name}`))) continue;
    row.reopened = (await openConversation(started, `Case: ${row.name}`, 600_000)).longest;
  }
} finally {
  await started.desktop.stop();
}

const ms = (v) => (v === undefined ? "not stored" : `${Math.round(v)} ms`);
console.log(`Longest page task and time to the finished render (${opts.label})`);
console.log(`  ${"answer".padEnd(40)} ${"streamed".padStart(10)} ${"finished".padStart(10)} ${"reopened".padStart(12)}  plain blocks`);
for (const row of rows) {
  console.log(`  ${row.name.padEnd(40)} ${ms(row.streamed).padStart(10)} ${ms(row.finished).padStart(10)} ${ms(row.reopened).padStart(12)}  ${row.plain ?? ""}`);
}
