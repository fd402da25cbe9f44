#!/usr/bin/env node
// Host figures for Corvane Studio on a private Xvfb: cold start, bridge round trips, idle
// memory. Prints numbers only; it asserts nothing.
//   node bench/bench_host.mjs [--runs N] [--calls N]
// CORVANE_BIN overrides the app binary (default build/corvane-studio in this checkout).
import { createServer } from "node:http";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { parseArgs } from "node:util";
import { spawn } from "node:child_process";
import { startDesktop, APP_BIN, APP_TITLE } from "../tests/e2e/app-session.mjs";
import { findWindows } from "../tests/e2e/x11.mjs";
import { run, waitFor, sleep, stopProcess, stopPid } from "../tests/e2e/process-utils.mjs";

const { values: opts } = parseArgs({
  options: {
    runs: { type: "string", default: "5" },
    calls: { type: "string", default: "1000" },
    "idle-seconds": { type: "string", default: "5" },
  },
});
const RUNS = Number(opts.runs);
const CALLS = Number(opts.calls);
const IDLE_MS = Number(opts["idle-seconds"]) * 1000;
const DIST = process.env.CORVANE_WEB_DIST ?? new URL("../desktop/web/dist/", import.meta.url).pathname;
const MINIBROWSER = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser", "/usr/libexec/webkit2gtk-4.0/MiniBrowser"].find(
  existsSync,
);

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
function descendants(root) {
  const children = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {
      /* process went away */
    }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) ?? []));
  return out;
}

function pssKiB(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

const commName = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
};

// ---- a local copy of the interface for the bare engine ------------------------------------
// Serves the front-end build on 127.0.0.1 with one extra module script after the bundle that
// reports back when it runs: the moment the page's scripts have executed.
function startDistServer(onBeacon) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".ttf": "font/ttf" };
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname === "/__ran") {
      onBeacon(Date.now());
      res.writeHead(204).end();
      return;
    }
    if (url.pathname === "/__beacon.js") {
      res.writeHead(200, { "content-type": "text/javascript" }).end('fetch("/__ran", { method: "POST" });');
      return;
    }
    const rel = normalize(url.pathname === "/" ? "/index.html" : url.pathname).replace(/^(\.\.[/\\])+/, "");
    const file = join(DIST, rel);
    if (!file.startsWith(DIST) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    let body = readFileSync(file);
    if (rel === "/index.html") {
      body = Buffer.from(body.toString("utf8").replace("</head>", '<script type="module" src="/__beacon.js"></script></head>'));
    }
    res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" }).end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// ---- measurements -------------------------------------------------------------------------
async function coldStartWindow(desktop) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const home = desktop.newHome(`cold-${i}`);
    const t0 = performance.now();
    const app = desktop.launch(home);
    await waitFor(async () => (await findWindows(desktop.xvfb.display, APP_TITLE, { onlyVisible: true })).length > 0, {
      timeoutMs: 30_000,
      intervalMs: 10,
      what: "the window",
    });
    times.push(performance.now() - t0);
    await app.stop();
  }
  return times;
}

async function coldStartPage(desktop) {
  const firstScript = [];
  const firstReply = [];
  for (let i = 0; i < RUNS; i++) {
    const home = desktop.newHome(`page-${i}`);
    const t0 = Date.now();
    const app = await desktop.launchUnderDriver(home);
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
  }
  return { firstScript, firstReply };
}

async function coldStartBare(desktop) {
  if (!MINIBROWSER) return { skipped: "MiniBrowser (WebKitGTK's bare browser) is not installed" };
  if (!existsSync(join(DIST, "index.html"))) return { skipped: `no front-end build in ${DIST}` };
  let beacon = null;
  const server = await startDistServer((t) => (beacon ??= t));
  const { port } = server.address();
  const window = [];
  const script = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const home = desktop.newHome(`bare-${i}`);
      beacon = null;
      const t0 = Date.now();
      const p0 = performance.now();
      const child = spawn(MINIBROWSER, [`http://127.0.0.1:${port}/`], { env: desktop.env(home), stdio: "ignore" });
      try {
        // Any visible named window: the bare server shows nothing else.
        await waitFor(
          async () => {
            const r = await run("xdotool", ["search", "--onlyvisible", "--name", "."], {
              env: { ...process.env, DISPLAY: desktop.xvfb.display },
            });
            return r.stdout.trim() !== "";
          },
          { timeoutMs: 30_000, intervalMs: 10, what: "MiniBrowser's window" },
        );
        window.push(performance.now() - p0);
        await waitFor(() => beacon !== null, { timeoutMs: 30_000, what: "the bare page's scripts" });
        script.push(beacon - t0);
      } finally {
        await stopProcess(child);
      }
    }
  } finally {
    server.close();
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

async function idleMemory(desktop) {
  const home = desktop.newHome("idle");
  const app = desktop.launch(home);
  await waitFor(async () => (await findWindows(desktop.xvfb.display, APP_TITLE, { onlyVisible: true })).length > 0, {
    timeoutMs: 30_000,
    what: "the window",
  });
  await sleep(IDLE_MS);
  const pids = descendants(app.pid);
  const rows = pids.map((pid) => ({ pid, name: commName(pid), pss: pssKiB(pid) }));
  await app.stop();
  return rows;
}

// ---- main -----------------------------------------------------------------------------------
const desktop = await startDesktop({ width: 1920, height: 1200, label: "bench" });
let failed = false;
try {
  console.log(`Corvane Studio host bench: ${APP_BIN}`);
  console.log(`  display ${desktop.xvfb.display} (Xvfb 1920x1200, no window manager), runs ${RUNS}, calls ${CALLS}\n`);

  console.log("Cold start");
  stats("spawn → window mapped with its title", await coldStartWindow(desktop));
  const page = await coldStartPage(desktop);
  stats("spawn (via WebDriver) → page scripts ran (DCL)", page.firstScript);
  stats("spawn (via WebDriver) → first bridge reply", page.firstReply);
  const bare = await coldStartBare(desktop);
  if (bare.skipped) {
    line("bare WebKitGTK (MiniBrowser), same bundle", `skipped: ${bare.skipped}`);
  } else {
    stats("bare WebKitGTK: spawn → window mapped", bare.window);
    stats("bare WebKitGTK: spawn → page scripts ran", bare.script);
    console.log("  (bare: MiniBrowser loading the front-end build over http://127.0.0.1; a beacon");
    console.log("   module after the bundle marks when the scripts ran; no WebDriver in between)");
  }

  console.log("\nBridge round trips (sequential, measured in the page)");
  const home = desktop.newHome("bridge");
  const app = await desktop.launchUnderDriver(home);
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

  console.log(`\nIdle memory (PSS, ${IDLE_MS / 1000} s after the window appeared, no automation)`);
  const rows = await idleMemory(desktop);
  for (const r of rows) line(`${r.name} (pid ${r.pid})`, `${(r.pss / 1024).toFixed(1)} MiB`);
  line("total", `${(rows.reduce((a, r) => a + r.pss, 0) / 1024).toFixed(1)} MiB`);
} catch (err) {
  failed = true;
  console.error(`bench failed: ${err.stack ?? err}`);
} finally {
  await desktop.stop();
}
process.exitCode = failed ? 1 : 0;
