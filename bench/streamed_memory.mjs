#!/usr/bin/env node
// Memory of the app (PSS of the host and its WebKit processes) at start and after a series
// of long streamed answers, beside its floor: a bare WebKitGTK page (bench/bare_webkit.c)
// holding the same rendered page as static HTML with the same stylesheet and acceleration.
// The app runs in its product rendering mode (compositing as users get it, not WebDriver's),
// and every figure is taken after a forced garbage collection (a test-build-only hook) and
// some idle time. Then "New chat", coming back, and deleting the conversation, each measured
// the same way. Prints numbers only; it asserts nothing.
// Beside each total: the web process's private (USS) and anonymous memory, the JavaScript
// heap and the page's elements. Compare builds by the anonymous memory: other WebKit processes
// on the machine lower PSS, and USS too (the library pages only one process maps are private).
//   node bench/streamed_memory.mjs [--answers N] [--bytes N] [--idle-seconds N] [--no-floor] [--engine-release]
// CORVANE_BIN overrides the app binary (default build/corvane-studio, a test build).
import { cpSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { spawn } from "node:child_process";
import { parseArgs } from "node:util";
import { startSignedIn } from "../tests/e2e/signed-in-app.mjs";
import { REPO_ROOT } from "../tests/e2e/app-session.mjs";
import { sleep, stopProcess, waitFor } from "../tests/e2e/process-utils.mjs";
import { BARE_BIN, BENCH_BUILD, GC_EXTENSION_DIR, buildBenchNatives } from "./bench-native.mjs";
import { mib, otherWebKitProcesses, treePss } from "./pss.mjs";

const { values: opts } = parseArgs({
  options: {
    answers: { type: "string", default: "20" },
    bytes: { type: "string", default: "60000" },
    "idle-seconds": { type: "string", default: "5" },
    // Skips the bare page (for comparing builds of the app with each other).
    "no-floor": { type: "boolean", default: false },
    // After "New chat" and the deletion, also runs WebKit's own memory-pressure release and
    // measures again: what the engine's caches and allocators would give back.
    "engine-release": { type: "boolean", default: false },
  },
});
const IDLE_MS = Number(opts["idle-seconds"]) * 1000;
const DIST = process.env.CORVANE_WEB_DIST ?? join(REPO_ROOT, "desktop/web/dist");

// A long answer of the kind the model writes: prose, lists, tables and fenced code.
function longAnswer(i, bytes) {
  const part = (n) =>
    `## Part ${n}\n\nProse for part ${n} of answer ${i}, with **bold**, \`code\` and a [link](https://example.com/${n}).\n\n` +
    `- one\n- two\n\n| a | b |\n|---|---|\n| ${n} | ${i} |\n\n\`\`\`ts\nconst value${n} = ${n} * ${i};\n\`\`\`\n\n`;
  let text = "";
  for (let n = 0; text.length < bytes; n++) text += part(n);
  return text;
}

// The page as it is drawn now, without its scripts: what the floor page holds. A one-line
// script scrolls the conversation to its end, where the app's view stands.
// Taken outside the WebDriver call, which a large page could outlast.
async function snapshot(app) {
  await app.page(`window.__benchSnapshot = null;
    setTimeout(() => {
      const doc = document.documentElement.cloneNode(true);
      for (const el of doc.querySelectorAll("script, link[rel=modulepreload]")) el.remove();
      window.__benchSnapshot = "<!doctype html>" + doc.outerHTML.replace("</body>",
        "<script>for (const s of document.querySelectorAll('.chat-scroll')) s.scrollTop = s.scrollHeight;</script></body>");
    }, 0);`);
  await app.waitInPage("return window.__benchSnapshot !== null;", "the page's markup", 600_000);
  const html = await app.page("return window.__benchSnapshot;");
  await app.page("window.__benchSnapshot = null;");
  return html;
}

const progress = (text) => process.stderr.write(`  … ${text}\n`);

// Clicks outside the WebDriver call, a moment after it has answered (a click that opens a
// long conversation can keep the page busy past the call's time limit) and resolves the time from the click to the frame after `done` held: the count
// of elements matching `done[0]` is `done[1]` (or, for -1, above 0).
async function click(app, selector, done) {
  await app.page(
    `const [selector, done] = arguments;
     window.__benchClick = null;
     setTimeout(() => {
       const t0 = performance.now();
       document.querySelector(selector).click();
       const held = () => {
         const n = document.querySelectorAll(done[0]).length;
         return done[1] < 0 ? n > 0 : n === done[1];
       };
       const check = () => (held() ? setTimeout(() => (window.__benchClick = performance.now() - t0), 0) : requestAnimationFrame(check));
       requestAnimationFrame(check);
     }, 200);`,
    selector,
    done,
  );
  return app.waitInPage("return window.__benchClick;", `the click on ${selector}`, 600_000);
}

async function settled(app) {
  await app.page("window.__benchCollectGarbage();");
  await sleep(IDLE_MS);
  await app.page("window.__benchCollectGarbage();");
  await sleep(1000);
  const figures = treePss(app.app.appPid());
  const [heap, elements] = await app.page("return [window.__benchHeapStats?.() ?? null, document.getElementsByTagName('*').length];");
  return { ...figures, heap, elements };
}

// Longer idle first (the allocators' own timers), then each of WebKit's releases in turn.
async function afterEngineRelease(app) {
  const steps = {};
  await sleep(25_000);
  steps["30 s idle"] = await settled(app);
  for (const level of ["malloc", "noncritical", "critical"]) {
    await app.page(`window.__benchReleaseMemory("${level}");`);
    steps[`release ${level}`] = await settled(app);
  }
  return steps;
}

const webRow = (f) => f.rows.find((r) => /^WebKitWebProce/.test(r.name)) ?? { uss: 0, anon: 0 };
const heapText = (h) => (h ? `JS heap ${mib(h.heapSize / 1024)} (capacity ${mib(h.heapCapacity / 1024)}, extra ${mib(h.extraMemorySize / 1024)}, ${h.objectCount} objects)` : "");

// One bare page holding `html` (with the front-end build's stylesheet and assets), measured
// alone once it has loaded and sat idle.
async function floor(desktop, html, acceleration, name) {
  const dir = join(BENCH_BUILD, `floor-${name}`);
  rmSync(dir, { recursive: true, force: true });
  cpSync(DIST, dir, { recursive: true });
  writeFileSync(join(dir, "index.html"), html);
  const child = spawn(BARE_BIN, [dir, `--hardware-acceleration=${acceleration}`], {
    env: desktop.env(desktop.newHome(`floor-${name}`)),
    stdio: ["ignore", "pipe", "ignore"],
  });
  let ran = false;
  child.stdout.on("data", (d) => (ran ||= String(d).includes("ran")));
  try {
    await waitFor(() => ran, { timeoutMs: 60_000, what: "the floor page" });
    await sleep(IDLE_MS + 1000);
    return treePss(child.pid);
  } finally {
    await stopProcess(child);
    await sleep(1000);
  }
}

async function main() {
  await buildBenchNatives();
  const app = await startSignedIn({
    label: "memory-bench",
    extra: { CORVANE_PRODUCT_RENDERING: "1", CORVANE_REPORT_RENDERING: "1", CORVANE_TEST_WEB_EXTENSIONS: GC_EXTENSION_DIR },
  });
  const count = Number(opts.answers);
  const bytes = Number(opts.bytes);
  let acceleration = "never";
  const figures = {};
  try {
    const pid = app.app.appPid();
    const reported = /^rendering: hardware acceleration (\S+)/m.exec(app.app.stderr())?.[1] ?? "?";
    acceleration = reported === "off" ? "never" : "default";
    if ((await app.page("return typeof window.__benchCollectGarbage;")) !== "function")
      throw new Error("the page has no garbage-collection hook (not a test build, or the extension did not load)");
    figures.start = await settled(app);
    progress(`at start ${mib(figures.start.total)}`);
    figures.emptyHtml = await snapshot(app);
    const began = Date.now();
    for (let i = 0; i < count; i++) {
      const content = longAnswer(i, bytes);
      app.service.control.enqueue("chat", { content, chunks: content.match(/[\s\S]{1,50}/g), delayMs: 1 });
      await app.send(`Answer number ${i}`);
      await app.waitInPage(`return document.querySelector(".send-btn.stop") !== null || document.querySelectorAll(".message.assistant").length > ${i};`, "the run");
      // Generous: a build that keeps every answer live slows down with each one.
      await app.waitInPage(`return document.querySelector(".send-btn.stop") === null;`, "the run to end", 900_000);
      await app.page("window.__benchCollectGarbage();");
      progress(`answer ${i + 1} of ${count}`);
    }
    figures.streamedMs = Date.now() - began;
    figures.after = await settled(app);
    progress(`after the answers ${mib(figures.after.total)}`);
    figures.fullHtml = await snapshot(app);
    figures.others = otherWebKitProcesses([pid]).length;
    try {
      await click(app, ".threads-new", [".welcome-scroll", -1]);
      figures.newChat = await settled(app);
      progress(`after New chat ${mib(figures.newChat.total)}`);
      if (opts["engine-release"]) figures.newChatReleased = await afterEngineRelease(app);
      figures.openMs = await click(app, ".thread-item", [".message.assistant", count]);
      figures.back = await settled(app);
      progress(`back in the conversation ${mib(figures.back.total)} (opened in ${figures.openMs.toFixed(0)} ms)`);
      await click(app, ".threads-new", [".welcome-scroll", -1]);
      await click(app, ".thread-item .thread-delete", [".dialog-actions .btn.danger", -1]);
      await click(app, ".dialog-actions .btn.danger", [".thread-item", 0]);
      figures.deleted = await settled(app);
      if (opts["engine-release"]) figures.deletedReleased = await afterEngineRelease(app);
    } catch (error) {
      figures.later = String(error.message ?? error).split("\n")[0];
    }
  } finally {
    await app.desktop.stop().catch(() => {});
  }
  // The floor, measured alone (the app has ended: shared library pages would lower its PSS).
  if (!opts["no-floor"]) {
    const desktop = await (await import("../tests/e2e/app-session.mjs")).startDesktop({ label: "memory-floor", width: 1440, height: 960 });
    try {
      figures.floorEmpty = await floor(desktop, figures.emptyHtml, acceleration, "empty");
      figures.floorFull = await floor(desktop, figures.fullHtml, acceleration, "full");
    } finally {
      await desktop.stop();
    }
  }

  const f = figures;
  const perAnswer = (a, b) => mib((a.total - b.total) / count);
  console.log(`Memory (PSS of all the program's processes), ${count} answers of ${bytes} bytes; product rendering (acceleration ${acceleration}),`);
  console.log(`each figure after a forced collection and ${IDLE_MS / 1000} s idle; other WebKit processes on the machine: ${f.others}\n`);
  const row = (label, app, fl) => console.log(`  ${label.padEnd(30)} app ${mib(app).padStart(11)}   floor ${fl === undefined ? "".padStart(11) : mib(fl).padStart(11)}${fl ? `   app÷floor ${(app / fl).toFixed(2)}×` : ""}`);
  row("main screen, no answers", f.start.total, f.floorEmpty?.total);
  row(`after ${count} answers`, f.after.total, f.floorFull?.total);
  if (f.floorFull)
    console.log(`  ${"growth per answer".padEnd(30)} app ${perAnswer(f.after, f.start).padStart(11)}   floor ${perAnswer(f.floorFull, f.floorEmpty).padStart(11)}`);
  else console.log(`  ${"growth per answer".padEnd(30)} app ${perAnswer(f.after, f.start).padStart(11)}`);
  if (f.newChat) row("after New chat", f.newChat.total);
  for (const [label, at] of Object.entries(f.newChatReleased ?? {})) row(`  then ${label}`, at.total);
  if (f.back) row("back in the conversation", f.back.total);
  if (f.deleted) row("conversation deleted", f.deleted.total);
  for (const [label, at] of Object.entries(f.deletedReleased ?? {})) row(`  then ${label}`, at.total);
  if (f.later) console.log(`  (switching and deleting stopped: ${f.later})`);
  console.log(`\n  Web process, private (USS) and anonymous memory; the page's JavaScript heap and elements:`);
  const stages = [["main screen, no answers", f.start], [`after ${count} answers`, f.after], ["after New chat", f.newChat],
    ...Object.entries(f.newChatReleased ?? {}).map(([label, at]) => [`  then ${label}`, at]),
    ["back in the conversation", f.back], ["conversation deleted", f.deleted],
    ...Object.entries(f.deletedReleased ?? {}).map(([label, at]) => [`  then ${label}`, at])];
  for (const [label, at] of stages) {
    if (!at) continue;
    const web = webRow(at);
    console.log(`  ${label.padEnd(30)} USS ${mib(web.uss).padStart(11)}   anon ${mib(web.anon).padStart(11)}${web.lazyFree ? ` (lazy free ${mib(web.lazyFree)})` : ""}   ${String(at.elements).padStart(7)} elements   ${heapText(at.heap)}`);
  }
  console.log(`\n  app after the answers: ${f.after.rows.map((r) => `${r.name} ${mib(r.pss)}`).join(", ")}`);
  if (f.floorFull) console.log(`  floor after the answers: ${f.floorFull.rows.map((r) => `${r.name} ${mib(r.pss)}`).join(", ")}`);
  if (f.openMs !== undefined) console.log(`  opening the conversation again: ${f.openMs.toFixed(0)} ms from the click to the painted frame`);
  console.log(`  streaming took ${(f.streamedMs / 1000).toFixed(1)} s; goal: after the answers ≤ 1.2× floor and ≤ 600 MiB`);
  console.log(`  load average at the end: ${loadavg().map((l) => l.toFixed(2)).join(" ")}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
