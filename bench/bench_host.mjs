#!/usr/bin/env node
// Host figures for Corvane Studio on a private Xvfb: cold start, bridge round trips, idle
// memory, each beside a bare WebKitGTK program (bench/bare_webkit.c) that serves the same
// front-end build through its own custom scheme. Prints numbers only; it asserts nothing.
//   node bench/bench_host.mjs [--runs N] [--calls N] [--idle-seconds N] [--idle-pairs N] [--quiet-seconds N] [--idle-only]
// Builds a test build of the app into build/ first (automation is needed for the page
// figures); CORVANE_BIN names another binary instead.
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { spawn } from "node:child_process";
import { startDesktop, APP_BIN, APP_TITLE, REPO_ROOT } from "../tests/e2e/app-session.mjs";
import { findWindows } from "../tests/e2e/x11.mjs";
import { run, waitFor, sleep, stopProcess, stopPid } from "../tests/e2e/process-utils.mjs";
import { commName, descendants, otherWebKitProcesses, pssOf, ussOf } from "./pss.mjs";

const { values: opts } = parseArgs({
  options: {
    runs: { type: "string", default: "5" },
    calls: { type: "string", default: "1000" },
    "idle-seconds": { type: "string", default: "5" },
    "idle-pairs": { type: "string", default: "5" },
    "quiet-seconds": { type: "string", default: "120" },
    "idle-only": { type: "boolean", default: false },
  },
});
const RUNS = Number(opts.runs);
const CALLS = Number(opts.calls);
const IDLE_MS = Number(opts["idle-seconds"]) * 1000;
const IDLE_PAIRS = Number(opts["idle-pairs"]);
const QUIET_MS = Number(opts["quiet-seconds"]) * 1000;
const DIST = process.env.CORVANE_WEB_DIST ?? join(REPO_ROOT, "desktop/web/dist");
const BARE_BIN = join(REPO_ROOT, "build/bench/bare-webkit");
const BARE_TITLE = "Bare WebKitGTK";
// Every process this run starts carries this in its environment, so the idle figures can
// wait until none but the measured one is left.
const MARK = `cv-bench-${process.pid}-${Date.now()}`;
const marked = { CV_BENCH_MARK: MARK, CORVANE_REPORT_RENDERING: "1" };

// ---- building what is measured ------------------------------------------------------------
async function buildOrFail(cmd, args) {
  const r = await run(cmd, args, { timeoutMs: 1_800_000 });
  if (r.code !== 0) throw new Error(`${cmd} ${args.join(" ")} failed:\n${r.stdout}${r.stderr}`);
}
async function buildEverything() {
  if (!process.env.CORVANE_BIN) {
    // A test build: the page figures drive the app through WebDriver.
    await buildOrFail("cmake", ["-S", REPO_ROOT, "-B", join(REPO_ROOT, "build"), "-DCV_TEST_BUILD=ON"]);
    await buildOrFail("cmake", ["--build", join(REPO_ROOT, "build"), "--target", "corvane-studio", "-j4"]);
  }
  mkdirSync(join(REPO_ROOT, "build/bench"), { recursive: true });
  const flags = await run("pkg-config", ["--cflags", "--libs", "webkit2gtk-4.0"]);
  if (flags.code !== 0) throw new Error(`pkg-config webkit2gtk-4.0: ${flags.stderr}`);
  await buildOrFail("cc", ["-O2", join(REPO_ROOT, "bench/bare_webkit.c"), "-o", BARE_BIN, ...flags.stdout.trim().split(/\s+/)]);
}

// ---- small statistics helpers -------------------------------------------------------------
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
function summary(values) {
  const s = [...values].sort((a, b) => a - b);
  return { n: s.length, min: s[0], p50: quantile(s, 0.5), p99: quantile(s, 0.99), max: s[s.length - 1] };
}
const ms = (v) => (v === undefined || Number.isNaN(v) ? "n/a" : `${v.toFixed(v < 10 ? 2 : 1)} ms`);
const line = (label, text) => console.log(`  ${label.padEnd(50)} ${text}`);
const stats = (label, values) => {
  const s = summary(values);
  line(label, `p50 ${ms(s.p50)}  p99 ${ms(s.p99)}  min ${ms(s.min)}  max ${ms(s.max)}  (n=${s.n})`);
};

// ---- processes and memory ----------------------------------------------------------------
// Pids of processes (any owner this run may see) started by this run.
function markedPids() {
  const pids = [];
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      if (readFileSync(`/proc/${d}/environ`, "latin1").split("\0").includes(`CV_BENCH_MARK=${MARK}`)) pids.push(Number(d));
    } catch {
      /* gone, or not ours to read */
    }
  }
  return pids;
}

// Waits until nothing this run started is left: a process still running shares pages with
// the next one, which halves their weight in the next one's PSS.
async function allGone(what) {
  const left = await waitFor(() => markedPids().length === 0, { timeoutMs: 20_000, intervalMs: 100, what }).catch(() => null);
  if (left === null) {
    for (const pid of markedPids()) await stopPid(pid, 1_000);
    await waitFor(() => markedPids().length === 0, { timeoutMs: 10_000, what });
  }
}

// ---- measurements -------------------------------------------------------------------------
async function coldStartWindow(desktop) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const home = desktop.newHome(`cold-${i}`);
    const t0 = performance.now();
    const app = desktop.launch(home, { extra: marked });
    await waitFor(async () => (await findWindows(desktop.xvfb.display, APP_TITLE, { onlyVisible: true })).length > 0, {
      timeoutMs: 30_000,
      intervalMs: 10,
      what: "the window",
    });
    times.push(performance.now() - t0);
    await app.stop();
    rendering ??= /^rendering: (.*)$/m.exec(app.stderr())?.[1];
    await allGone("the app's processes to end");
  }
  return times;
}

// What the app chose for its view ("hardware acceleration off (GL renderer: ...)").
let rendering;
const bareAcceleration = () => (/^hardware acceleration off/.test(rendering ?? "") ? "never" : "default");

async function coldStartPage(desktop) {
  const firstScript = [];
  const firstReply = [];
  for (let i = 0; i < RUNS; i++) {
    const home = desktop.newHome(`page-${i}`);
    const t0 = Date.now();
    const app = await desktop.launchUnderDriver(home, { extra: marked });
    // Navigation timing in the page, on the same wall clock as t0.
    const dcl = await app.session.execute(
      "const n = performance.getEntriesByType('navigation')[0]; return performance.timeOrigin + n.domContentLoadedEventStart;",
    );
    const r = await app.session.invoke("app_data_dir", {});
    const replied = Date.now();
    if (!r.ok) throw new Error(`first call failed: ${r.error}`);
    firstScript.push(dcl - t0);
    firstReply.push(replied - t0);
    await app.session.delete();
    await stopPid(app.appPid());
    await app.driver.stop();
    await allGone("the app's and the driver's processes to end");
  }
  return { firstScript, firstReply };
}

// Starts the bare program; `ran()` resolves once its page's scripts have run.
function launchBare(desktop, home, acceleration = bareAcceleration()) {
  const child = spawn(BARE_BIN, [DIST, `--hardware-acceleration=${acceleration}`], {
    env: desktop.env(home, marked),
    stdio: ["ignore", "pipe", "ignore"],
  });
  let ranAt = null;
  child.stdout.on("data", (d) => {
    if (ranAt === null && String(d).includes("ran")) ranAt = Date.now();
  });
  return {
    child,
    pid: child.pid,
    ran: () => waitFor(() => ranAt, { timeoutMs: 30_000, what: "the bare page's scripts" }),
    stop: () => stopProcess(child),
  };
}

async function coldStartBare(desktop) {
  if (!existsSync(join(DIST, "index.html"))) return { skipped: `no front-end build in ${DIST}` };
  const window = [];
  const script = [];
  for (let i = 0; i < RUNS; i++) {
    const home = desktop.newHome(`bare-${i}`);
    const t0 = Date.now();
    const p0 = performance.now();
    const bare = launchBare(desktop, home);
    try {
      await waitFor(async () => (await findWindows(desktop.xvfb.display, BARE_TITLE, { onlyVisible: true })).length > 0, {
        timeoutMs: 30_000,
        intervalMs: 10,
        what: "the bare window",
      });
      window.push(performance.now() - p0);
      script.push((await bare.ran()) - t0);
    } finally {
      await bare.stop();
    }
    await allGone("the bare program's processes to end");
  }
  return { window, script };
}

async function roundTrips(session, appDataDir) {
  await session.setScriptTimeout(600_000);
  const small = await session.executeAsync(
    `const [n, done] = arguments;
     const host = window.__CORVANE_HOST__;
     (async () => {
       // The page's clock ticks in whole milliseconds, so besides each call's own time the
       // calls are also timed in batches of ten, which resolves a tenth of that.
       const times = [];
       const batches = [];
       const start = performance.now();
       let batchStart = start;
       for (let i = 0; i < n; i++) {
         const t = performance.now();
         await host.invoke("app_data_dir", {});
         const now = performance.now();
         times.push(now - t);
         if (i % 10 === 9) { batches.push((now - batchStart) / 10); batchStart = now; }
       }
       return { times, batches, total: performance.now() - start };
     })().then(done, (e) => done(String(e)));`,
    [CALLS],
    600_000,
  );
  if (typeof small !== "object" || !Array.isArray(small.times)) throw new Error(`small calls failed: ${small}`);

  const timeCalls = async (script, args, what) => {
    const result = await session.executeAsync(script, args, 600_000);
    if (!Array.isArray(result)) throw new Error(`${what} failed: ${result}`);
    return result;
  };
  // Each reply is checked for its full length, so a figure is never a fast failure.
  const readScript = `const [path, size, reps, done] = arguments;
     const host = window.__CORVANE_HOST__;
     (async () => {
       const times = [];
       for (let i = 0; i < reps; i++) {
         const t = performance.now();
         const text = await host.invoke("fs_read", { path, maxBytes: size });
         times.push(performance.now() - t);
         if (text.length !== size) throw new Error("reply of " + text.length + " characters, expected " + size);
       }
       return times;
     })().then(done, (e) => done(String(e)));`;

  const big = {};
  for (const mib of [1, 2]) {
    const size = mib * 1024 * 1024;
    const file = join(appDataDir, `bench-${mib}mib.txt`);
    // Plain ASCII: every byte is one character of the reply.
    const chunk = "corvane bench line 0123456789 abcdefghijklmnopqrstuvwxyz\n";
    writeFileSync(file, chunk.repeat(Math.ceil(size / chunk.length)).slice(0, size));
    big[mib] = await timeCalls(readScript, [file, size, 30], `${mib} MiB reply`);
  }

  // 2 MiB of text that needs escaping and carries multi-byte characters: quotes, backslashes,
  // tabs and line breaks, accents, a check mark and U+2028. Sized in characters of the reply.
  const mixedChunk = 'baris "kutipan" \\ tab\t é ✓ \u2028 akhir\n';
  const mixedText = mixedChunk.repeat(Math.floor((2 * 1024 * 1024) / Buffer.byteLength(mixedChunk)));
  const mixedFile = join(appDataDir, "bench-2mib-mixed.txt");
  writeFileSync(mixedFile, mixedText);
  const mixed = await timeCalls(
    readScript.replace("text.length !== size", "text.length !== " + mixedText.length),
    [mixedFile, 2 * 1024 * 1024, 30],
    "2 MiB mixed reply",
  );

  // The other direction: a 2 MiB argument, parsed by the host before the write runs.
  const write = await timeCalls(
    `const [path, reps, done] = arguments;
     const host = window.__CORVANE_HOST__;
     const content = "corvane bench write 0123456789\\n".repeat(65536).slice(0, 2 * 1024 * 1024);
     (async () => {
       const times = [];
       for (let i = 0; i < reps; i++) {
         const t = performance.now();
         const r = await host.invoke("fs_write", { path, content });
         times.push(performance.now() - t);
         if (r.bytes !== content.length) throw new Error("wrote " + r.bytes + " bytes");
       }
       return times;
     })().then(done, (e) => done(String(e)));`,
    [join(appDataDir, "bench-write.txt"), 30],
    "2 MiB write",
  );
  return { small, big, mixed, write };
}

// Processor time (ms) used so far by a process and all its descendants.
function treeCpuMs(pid) {
  let ticks = 0;
  for (const p of descendants(pid)) {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]); // utime, stime
    } catch {
      /* gone */
    }
  }
  return ticks * 10; // USER_HZ is 100 on Linux
}

// A window on screen is not a page drawn: on a busy machine the page may still be loading
// seconds later, and its memory is then far lower. Waits (bounded) until the tree has used
// under 5 % of a processor over each of two consecutive seconds.
async function settled(pid) {
  const deadline = Date.now() + 60_000;
  let quietSeconds = 0;
  let last = treeCpuMs(pid);
  while (quietSeconds < 2 && Date.now() < deadline) {
    await sleep(1000);
    const now = treeCpuMs(pid);
    quietSeconds = now - last < 50 ? quietSeconds + 1 : 0;
    last = now;
  }
  settledLate ||= quietSeconds < 2;
}
let settledLate = false;

// PSS of a process and all its descendants (the WebKit network and web processes), after
// it has sat idle. Measured alone: nothing else this run started is alive, and no other
// WebKit process on the machine either (it would share library pages and lower the PSS).
async function idleRows(pid) {
  await settled(pid);
  await sleep(IDLE_MS);
  return descendants(pid).map((p) => ({ pid: p, name: commName(p), pss: pssOf(p), uss: ussOf(p) }));
}

// Waits (bounded) until no WebKit process outside this run is alive; returns how many were.
async function quietMachine() {
  const others = () => otherWebKitProcesses().filter((p) => !markedPids().includes(p)).length;
  await waitFor(() => others() === 0, { timeoutMs: QUIET_MS, intervalMs: 500 }).catch(() => null);
  return others();
}

async function idleSample(desktop, who) {
  await allGone("every earlier instance to end");
  const busy = await quietMachine();
  if (who === "app") {
    const app = desktop.launch(desktop.newHome("idle"), { extra: marked });
    await waitFor(async () => (await findWindows(desktop.xvfb.display, APP_TITLE, { onlyVisible: true })).length > 0, {
      timeoutMs: 30_000,
      what: "the window",
    });
    const rows = await idleRows(app.pid);
    if (markedPids().some((p) => !rows.some((r) => r.pid === p))) throw new Error("another instance was alive");
    await app.stop();
    rendering ??= /^rendering: (.*)$/m.exec(app.stderr())?.[1];
    return { rows, busy };
  }
  const bare = launchBare(desktop, desktop.newHome("idle-bare"), who === "bare" ? bareAcceleration() : "default");
  await bare.ran();
  const rows = await idleRows(bare.pid);
  await bare.stop();
  return { rows, busy };
}

// Interleaved pairs, the order alternating (app first, then bare first), so a drift of the
// machine's state weighs on both alike.
async function idleMemory(desktop) {
  const app = [];
  const bare = [];
  const bareDefault = [];
  let busy = 0;
  const withBare = existsSync(join(DIST, "index.html"));
  for (let i = 0; i < IDLE_PAIRS; i++) {
    const order = !withBare ? ["app"] : i % 2 === 0 ? ["app", "bare"] : ["bare", "app"];
    for (const who of order) {
      const sample = await idleSample(desktop, who);
      busy = Math.max(busy, sample.busy);
      (who === "app" ? app : bare).push(sample.rows);
    }
  }
  // What switching acceleration off saves, where the app did.
  if (withBare && bareAcceleration() === "never") bareDefault.push((await idleSample(desktop, "bare-default")).rows);
  await allGone("the last instance to end");
  return { app, bare, bareDefault, busy };
}

// ---- main -----------------------------------------------------------------------------------
const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}×` : "n/a");
const p50 = (values) => summary(values).p50;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const totalPss = (rows) => rows.reduce((a, r) => a + r.pss, 0);
const totalUss = (rows) => rows.reduce((a, r) => a + r.uss, 0);

await buildEverything();
const desktop = await startDesktop({ width: 1920, height: 1200, label: "bench" });
let failed = false;
try {
  console.log(`Corvane Studio host bench: ${APP_BIN}`);
  console.log(`  display ${desktop.xvfb.display} (Xvfb 1920x1200, no window manager), runs ${RUNS}, calls ${CALLS}`);
  console.log(`  bare WebKitGTK: ${BARE_BIN}, serving ${DIST} through its own scheme\n`);

  if (!opts["idle-only"]) {
    console.log("Cold start");
    const appWindow = await coldStartWindow(desktop);
    line("app's view", rendering ? `hardware acceleration ${rendering.replace(/^hardware acceleration /, "")}` : "not reported (not a test build?)");
    stats("app: spawn → window mapped with its title", appWindow);
    const bare = await coldStartBare(desktop);
    if (bare.skipped) {
      line("bare WebKitGTK, same bundle", `skipped: ${bare.skipped}`);
    } else {
      line("bare WebKitGTK's view", `hardware acceleration: ${bareAcceleration() === "never" ? "off, as the app's" : "WebKit's default"}`);
      stats("bare: spawn → window mapped", bare.window);
      line("app ÷ bare, window mapped (p50)", ratio(p50(appWindow), p50(bare.window)));
      stats("bare: spawn → page scripts ran", bare.script);
    }
    const page = await coldStartPage(desktop);
    stats("app via WebDriver: spawn → page scripts ran", page.firstScript);
    stats("app via WebDriver: spawn → first bridge reply", page.firstReply);
    if (!bare.skipped) {
      line("app via WebDriver ÷ bare, scripts ran (p50)", ratio(p50(page.firstScript), p50(bare.script)));
      console.log("  (the app's page figures include WebKitWebDriver's own session start-up)");
    }

    console.log("\nBridge round trips (sequential, measured in the page)");
    const home = desktop.newHome("bridge");
    const app = await desktop.launchUnderDriver(home, { extra: marked });
    const dir = await app.session.invoke("app_data_dir", {});
    mkdirSync(dir.value, { recursive: true });
    const trips = await roundTrips(app.session, dir.value);
    stats(`app_data_dir ×${CALLS}, each call`, trips.small.times);
    stats("app_data_dir, per call in batches of 10", trips.small.batches);
    line("app_data_dir, mean over the whole run", ms(trips.small.total / CALLS));
    stats("fs_read, 1 MiB reply ×30", trips.big[1]);
    stats("fs_read, 2 MiB reply ×30", trips.big[2]);
    stats("fs_read, 2 MiB mixed UTF-8 reply ×30", trips.mixed);
    stats("fs_write, 2 MiB argument ×30", trips.write);
    await app.session.delete();
    await stopPid(app.appPid());
    await app.driver.stop();

  }
  console.log(`\nIdle memory (PSS, ${IDLE_MS / 1000} s after the page settled, no automation, each alone, ${IDLE_PAIRS} interleaved pairs)`);
  const idle = await idleMemory(desktop);
  if (idle.busy > 0) line("other WebKit processes on the machine", `up to ${idle.busy} (waited ${QUIET_MS / 1000} s for none): PSS reads low`);
  else line("other WebKit processes on the machine", "none during every sample");
  if (settledLate) line("settling", "some sample's processes never went quiet within 60 s");
  const memStats = (label, samples, total = totalPss) => {
    const totals = samples.map(total);
    const s = summary(totals);
    line(label, `median ${mib(s.p50)}  min ${mib(s.min)}  max ${mib(s.max)}  spread ${mib(s.max - s.min)}  (n=${s.n})`);
    return s.p50;
  };
  const appMedian = memStats("app: total", idle.app);
  const last = idle.app.at(-1);
  line("app: per process (last sample)", last.map((r) => `${r.name} ${mib(r.pss)}`).join(", "));
  if (idle.bare.length > 0) {
    const bareMedian = memStats("bare: total", idle.bare);
    line("bare: per process (last sample)", idle.bare.at(-1).map((r) => `${r.name} ${mib(r.pss)}`).join(", "));
    line("app ÷ bare, medians", ratio(appMedian, bareMedian));
    const perPair = (label, total) => {
      const ps = summary(idle.app.map((rows, i) => total(rows) / total(idle.bare[i])));
      line(label, `median ${ps.p50.toFixed(3)}×  min ${ps.min.toFixed(3)}×  max ${ps.max.toFixed(3)}×`);
    };
    perPair("app ÷ bare, per pair", totalPss);
    // Private memory does not move with what other processes on the machine map.
    const appUss = memStats("app: private (USS) total", idle.app, totalUss);
    const bareUss = memStats("bare: private (USS) total", idle.bare, totalUss);
    line("app ÷ bare, private, medians", ratio(appUss, bareUss));
    perPair("app ÷ bare, private, per pair", totalUss);
  }
  if (idle.bareDefault.length > 0) {
    line("bare with WebKit's default acceleration: total", mib(totalPss(idle.bareDefault[0])));
  }
} catch (err) {
  failed = true;
  console.error(`bench failed: ${err.stack ?? err}`);
} finally {
  await desktop.stop();
}
process.exitCode = failed ? 1 : 0;
