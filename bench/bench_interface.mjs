#!/usr/bin/env node
// Interface figures on a private Xvfb: cold start to the interactive sign-in screen (beside the
// bare WebKitGTK program serving the same bundle, both through WebKitWebDriver), and the main screen with 120 stored
// conversations of 100 messages each (first paint of the sidebar, search time per keystroke).
// Prints numbers only; it asserts nothing.
//   node bench/bench_interface.mjs [--runs N] [--store-only] [--large-answer]
// With --large-answer it only stores a conversation whose answer is 10 MB and opens it.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { setTimeout as sleep } from "node:timers/promises";
import { startDesktop } from "../tests/e2e/app-session.mjs";
import { startDriver, Session } from "../tests/e2e/webdriver-client.mjs";
import { startKeyring } from "../tests/e2e/keyring.mjs";
import { BARE_BIN, buildBenchNatives } from "./bench-native.mjs";
import { waitFor } from "../tests/e2e/process-utils.mjs";
import { startFakeService } from "../tests/fake-service/index.js";
import { startSignedIn } from "../tests/e2e/signed-in-app.mjs";

const { values: opts } = parseArgs({
  options: {
    runs: { type: "string", default: "5" },
    "store-only": { type: "boolean", default: false },
    "large-answer": { type: "boolean", default: false },
  },
});
const RUNS = Number(opts.runs);
const DIST = new URL("../desktop/web/dist/", import.meta.url).pathname;
const SIGN_IN_READY = "return !!document.querySelector('.login-action:not([disabled])');";

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
const ms = (v) => `${v.toFixed(v < 10 ? 2 : 1)} ms`;
function stats(label, values) {
  const s = [...values].sort((a, b) => a - b);
  console.log(`  ${label.padEnd(54)} p50 ${ms(quantile(s, 0.5))}  max ${ms(s.at(-1))}  min ${ms(s[0])}  (n=${s.length})`);
}

async function timeUntil(session, script, started) {
  await waitFor(() => session.execute(script), { timeoutMs: 60_000, intervalMs: 10, what: "the sign-in screen" });
  return performance.now() - started;
}

// Like for like: the app and the bare WebKitGTK program (bench/bare_webkit.c, the same bundle
// from memory through its own custom scheme) each started by WebKitWebDriver, in the
// product's rendering mode, timed from the driver's start to a usable sign-in button.
async function coldStart(desktop) {
  console.log("Cold start to the interactive sign-in screen (both through WebKitWebDriver, from its start; polled every 10 ms)");
  const product = { CORVANE_PRODUCT_RENDERING: "1", CORVANE_REPORT_RENDERING: "1" };
  const app = [];
  let acceleration = "default";
  for (let i = 0; i < RUNS; i++) {
    const home = desktop.newHome("cold");
    const started = performance.now();
    const launched = await desktop.launchUnderDriver(home, { extra: product });
    app.push(await timeUntil(launched.session, SIGN_IN_READY, started));
    if (/^rendering: hardware acceleration off/m.test(launched.stderr())) acceleration = "never";
    await launched.session.invoke("plugin:process|exit", { code: 0 }).catch(() => {});
    await launched.waitForExit(20_000).catch(() => {});
    await launched.driver.stop();
  }
  stats("Corvane Studio", app);
  if (!existsSync(join(DIST, "index.html"))) {
    console.log("  bare WebKitGTK program: skipped (desktop/web/dist missing)");
    return;
  }
  const bare = [];
  for (let i = 0; i < RUNS; i++) {
    const started = performance.now();
    const driver = await startDriver({ env: desktop.env(desktop.newHome("bare")) });
    try {
      const session = await Session.create(driver, { binary: BARE_BIN, args: [DIST, `--hardware-acceleration=${acceleration}`, "--automation"] });
      bare.push(await timeUntil(session, SIGN_IN_READY, started));
      await session.delete().catch(() => {});
    } finally {
      await driver.stop();
    }
  }
  stats(`bare WebKitGTK program, same bundle (acceleration ${acceleration})`, bare);
  const median = (v) => [...v].sort((a, b) => a - b)[Math.ceil(v.length / 2) - 1];
  console.log(`  app ÷ bare (p50) ${(median(app) / median(bare)).toFixed(2)}×`);
}

// ---- main screen with a full store --------------------------------------------------------
function bigStore() {
  const now = Date.now();
  const words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma".split(" ");
  const threads = [];
  for (let t = 0; t < 120; t++) {
    const messages = [];
    for (let m = 0; m < 100; m++) {
      const content = Array.from({ length: 16 }, (_, k) => words[(t * 7 + m * 3 + k) % words.length]).join(" ");
      messages.push({ id: `m${t}-${m}`, role: m % 2 ? "assistant" : "user", content, createdAt: now - t * 3_600_000, agentId: "auto", modelId: "corvane-large" });
    }
    threads.push({ id: `t${t}`, title: `Conversation ${t} about ${words[t % words.length]}`, createdAt: now - t * 3_600_000, updatedAt: now - t * 3_600_000, agentId: "auto", modelId: "corvane-large", messages });
  }
  return JSON.stringify(threads);
}

// Navigation start → the sidebar's list is drawn, empty and full starts interleaved (each
// pair in turn order), so drift in the machine's load falls on both alike. Before each start
// the list for it is stored and the page being left can write nothing more (its own start-up
// save could land during the reload); then the bench waits for that page to be torn down and
// collected, since a real start has no earlier page whose garbage it pays for.
async function sidebarPaints(session, lists) {
  const paints = lists.map(() => []);
  for (let i = 0; i < RUNS; i++) {
    const order = i % 2 ? [...lists.keys()].reverse() : [...lists.keys()];
    for (const k of order) {
      await session.execute(
        "localStorage.setItem('cv.threads.v1', arguments[0]); Storage.prototype.setItem = Storage.prototype.removeItem = () => {};",
        [lists[k].text],
      );
      await sleep(1500);
      await session.execute("window.__before = true; location.reload();");
      const at = await waitFor(
        () => session.execute("return !window.__before && document.querySelector('.threads-list') !== null ? performance.now() : null;"),
        { timeoutMs: 60_000, intervalMs: 5, what: lists[k].what },
      ).catch(async (e) => {
        console.log(await session.execute("return document.body.innerText.slice(0, 400) + ' | ' + Object.keys(localStorage).join(',');"));
        throw e;
      });
      const stored = await session.execute("return localStorage.getItem('cv.threads.v1')?.length ?? 0;");
      if (stored !== lists[k].text.length) throw new Error(`${lists[k].what}: the stored list has ${stored} characters`);
      paints[k].push(at);
    }
  }
  return paints;
}

// After the frame that follows: rendering, layout and painting done.
const PAINTED = `const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));`;

async function mainScreen(desktop) {
  console.log("Main screen with 120 stored conversations of 100 messages each (product rendering)");
  const service = await startFakeService({ port: 0 });
  const home = desktop.newHome("store");
  await startKeyring(desktop.env(home));
  const app = await desktop.launchUnderDriver(home, { extra: { CORVANE_PRODUCT_RENDERING: "1" } });
  const { session } = app;
  const store = bigStore();
  // The first page writes its preferences and its (empty) list when it mounts; seeding
  // before that could be overwritten, so wait until it has booted into the sign-in screen.
  await waitFor(() => session.execute("return document.querySelector('.login-card') !== null;"), {
    timeoutMs: 30_000,
    what: "the sign-in screen",
  });
  const seeded = service.control.seedSession();
  const kept = await session.invoke("secret_set", { key: "session", value: JSON.stringify(seeded) });
  if (!kept?.ok) throw new Error(`the session did not go into the keyring: ${JSON.stringify(kept)}`);
  await session.execute("localStorage.setItem('cv.baseUrl', arguments[0]);", [service.url]);
  const [empty, full] = await sidebarPaints(session, [
    { text: "[]", what: "the sidebar (empty store)" },
    { text: store, what: "the sidebar (120 × 100 stored)" },
  ]);
  console.log(`  stored list: ${store.length.toLocaleString("en-US")} characters (${(store.length * 2 / 1048576).toFixed(2)} MiB as UTF-16)`);
  // Leave the full list stored for what follows; this page keeps it (it writes the same list back).
  await session.execute(
    "localStorage.setItem('cv.threads.v1', arguments[0]); Storage.prototype.setItem = Storage.prototype.removeItem = () => {}; window.__before = true; location.reload();",
    [store],
  );
  await waitFor(() => session.execute("return !window.__before && document.querySelectorAll('.thread-item').length === 120;"), {
    timeoutMs: 60_000,
    what: "the sidebar with 120 conversations",
  });
  stats("navigation start → sidebar drawn, empty store", empty);
  stats("navigation start → sidebar drawn, 120 × 100 stored", full);
  const median = (v) => [...v].sort((a, b) => a - b)[Math.ceil(v.length / 2) - 1];
  console.log(`  full ÷ empty (p50) ${(median(full) / median(empty)).toFixed(2)}×   (goal ≤ 1.2×; polled every 5 ms)`);

  await session.setScriptTimeout(120_000);
  const opens = await session.executeAsync(
    `const [runs, done] = arguments;
     ${PAINTED}
     (async () => {
       const times = [];
       const tasks = [];
       for (let i = 0; i < runs; i++) {
         const item = document.querySelectorAll(".thread-item")[i + 1];
         await painted();
         const t0 = performance.now();
         item.click();
         // React renders a click's update in a microtask queued before this one.
         await new Promise((r) => queueMicrotask(r));
         tasks.push(performance.now() - t0);
         await painted();
         if (document.querySelectorAll(".chat-column .message").length !== 100) throw new Error("not opened");
         times.push(performance.now() - t0);
       }
       done({ times, tasks });
     })().catch((e) => done(String(e)));`,
    [RUNS],
  );
  if (typeof opens === "string") throw new Error(`opening a conversation: ${opens}`);
  stats("open a 100-message conversation: click → painted (goal 100 ms)", opens.times);
  // The click's own task: the conversation rendered and committed, its answers in view built.
  stats("  of which the click's task (render, commit, answers in view)", opens.tasks);

  // Typed three queries, with the field not focused (the value set from the script) and
  // focused as when the user types; then the floor: the same change in a bare focused text
  // field that nothing listens to, out of the layout's flow, which is what the engine costs
  // for editing a focused field at all.
  const perKey = await session.executeAsync(
    `const done = arguments[0];
     const input = document.querySelector(".threads-search input");
     const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     ${PAINTED}
     const change = async (field, value, times) => {
       await painted();
       const t0 = performance.now();
       set.call(field, value);
       field.dispatchEvent(new Event("input", { bubbles: true }));
       await painted();
       times.push(performance.now() - t0);
     };
     const typeQueries = async () => {
       const times = [];
       for (const query of ["gamma delta", "conversation 11", "omicron pi rho"]) {
         for (let i = 1; i <= query.length; i++) await change(input, query.slice(0, i), times);
         set.call(input, "");
         input.dispatchEvent(new Event("input", { bubbles: true }));
       }
       return times;
     };
     (async () => {
       input.blur();
       const blurred = await typeQueries();
       input.focus();
       const focused = await typeQueries();
       const bare = document.createElement("input");
       bare.style.cssText = "position:fixed;left:0;top:0;width:80px;z-index:99;opacity:0.01";
       document.body.appendChild(bare);
       bare.focus();
       const floor = [];
       for (let i = 1; i <= 20; i++) await change(bare, "x".repeat(1 + (i % 3)), floor);
       bare.remove();
       done({ blurred, focused, floor });
     })().catch((e) => done(String(e)));`,
  );
  if (typeof perKey === "string") throw new Error(`searching: ${perKey}`);
  stats("search: keystroke → painted, field not focused", perKey.blurred);
  stats("search: keystroke → painted, field focused (goal p50 16 ms)", perKey.focused);
  stats("floor: a bare focused text field's value → painted", perKey.floor);
  await session.invoke("plugin:process|exit", { code: 0 }).catch(() => {});
  await app.waitForExit(20_000).catch(() => {});
  await service.close();
}

// The "answer of 10 MB" of the pathological-answer table (desktop/web/bench/pathological-answers.ts).
function ordinaryAnswer(bytes) {
  const section = (i) =>
    `## Step ${i}\n\nThe module **${i}** reads its input, _checks_ every field and writes \`code\` and a [link](https://example.com/${i}).\n\n` +
    `- first point\n- second point\n  - nested\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n\`\`\`js\nconst v${i} = ${i};\n\`\`\`\n\n`;
  const parts = [];
  let length = 0;
  for (let i = 0; length < bytes; i += 1) {
    const part = section(i);
    parts.push(part);
    length += part.length;
  }
  return parts.join("").slice(0, bytes);
}

// Opening a conversation whose answer is 10 MB (too large for web storage, so it is the
// answer just received, opened again from another conversation), from the click on it in the
// sidebar to the painted frame; and the longest task from the click until a second later,
// seen as the longest gap between the turns of a timer loop (WebKit has no
// long-task observer).
async function largeAnswerOpen() {
  console.log("Opening a conversation with an answer of 10 MB (product rendering)");
  const now = Date.now();
  const short = {
    id: "short", title: "A short one", createdAt: now, updatedAt: now, agentId: "auto", modelId: "vision-1",
    messages: [
      { id: "q2", role: "user", content: "Hello", createdAt: now, agentId: "auto", modelId: "vision-1" },
      { id: "a2", role: "assistant", content: "Hello, **you**.", createdAt: now, agentId: "auto", modelId: "vision-1" },
    ],
  };
  const started = await startSignedIn({
    label: "bench-large",
    storage: { "cv.threads.v1": JSON.stringify([short]) },
    extra: { CORVANE_PRODUCT_RENDERING: "1" },
  });
  const { desktop, app, service, waitInPage, send } = started;
  try {
    const answer = ordinaryAnswer(10_000_000);
    service.control.enqueue("chat", { content: answer, chunks: answer.match(/[\s\S]{1,1000000}/g) });
    await send("Write it all");
    await waitInPage(
      `const body = document.querySelector(".message.assistant:last-of-type .message-body .markdown");
       return document.querySelector(".send-btn.stop") === null && body && body.querySelector(".markdown-cut") !== null;`,
      "the answer of 10 MB",
      600_000,
    );
    const session = app.session;
  await session.setScriptTimeout(300_000);
  const runs = await session.executeAsync(
    `const [runs, done] = arguments;
     ${PAINTED}
     const items = () => [...document.querySelectorAll(".thread-item")];
     const byTitle = (title) => items().find((item) => item.textContent.includes(title));
     const large = items().find((item) => !item.textContent.includes("A short one"));
     (async () => {
       const figures = [];
       for (let i = 0; i < runs; i++) {
         byTitle("A short one").click();
         await painted();
         await new Promise((r) => setTimeout(r, 300));
         let longest = 0;
         let last = performance.now();
         let ticking = true;
         const tick = () => {
           const at = performance.now();
           longest = Math.max(longest, at - last);
           last = at;
           if (ticking) setTimeout(tick, 0);
         };
         setTimeout(tick, 0);
         await new Promise((r) => setTimeout(r, 20));
         const t0 = performance.now();
         large.click();
         await new Promise((r) => queueMicrotask(r));
         const task = performance.now() - t0;
         await painted();
         const open = performance.now() - t0;
         if (!document.querySelector(".chat-column .message.assistant .markdown-cut")) throw new Error("not opened");
         await new Promise((r) => setTimeout(r, 1000));
         ticking = false;
         figures.push({ open, task, longest });
       }
       done(figures);
     })().catch((e) => done(String(e)));`,
    [RUNS],
  );
  if (!Array.isArray(runs)) throw new Error(`opening the conversation: ${runs}`);
  stats("open the 10 MB answer's conversation: click → painted", runs.map((r) => r.open));
  stats("  of which the click's task", runs.map((r) => r.task));
    stats("longest task from the click to 1 s later", runs.map((r) => r.longest));
  } finally {
    await desktop.stop();
  }
}

await buildBenchNatives();
if (opts["large-answer"]) {
  await largeAnswerOpen();
  process.exit(0);
}
const desktop = await startDesktop({ label: "bench-ui" });
try {
  if (!opts["store-only"]) await coldStart(desktop);
  await mainScreen(desktop);
} finally {
  await desktop.stop();
}
