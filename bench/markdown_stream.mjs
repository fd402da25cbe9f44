#!/usr/bin/env node
// Streaming figures of the answer renderer in a real WebKitGTK web view: a 100 KB Markdown
// answer (prose, lists, tables, code) fed in 2,000 chunks, each in its own task after a frame
// was drawn; the time per chunk over the first and the last tenth, the frame intervals, and
// how many blocks were parsed and rendered per chunk. Prints numbers only; it asserts nothing.
//   node bench/markdown_stream.mjs [--bytes N] [--chunks N] [--runs N]
//   node bench/markdown_stream.mjs --case all|NAME [--chunks N] [--timeout SECONDS]
// With --case it streams the answers that make Markdown parsers work superlinearly
// (desktop/web/bench/pathological-answers.ts) instead, and prints for each the
// time, the slowest chunk, the browser's PSS with the answer on the page, and the tasks in
// which the view rendered the rest of a burst of finished blocks (with the slowest of them).
import { createServer } from "node:http";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { parseArgs } from "node:util";
import { spawn, spawnSync } from "node:child_process";
import { startXvfb } from "../tests/e2e/xvfb.mjs";
import { stopProcess } from "../tests/e2e/process-utils.mjs";

const { values: opts } = parseArgs({
  options: {
    bytes: { type: "string", default: "100000" },
    chunks: { type: "string", default: "2000" },
    runs: { type: "string", default: "3" },
    answers: { type: "string", default: "1" },
    "idle-seconds": { type: "string", default: "3" },
    case: { type: "string" },
    timeout: { type: "string", default: "900" },
  },
});
const root = new URL("..", import.meta.url).pathname;
const web = join(root, "desktop/web");
const out = join(root, "build/bench-web");
const MINIBROWSER = [
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser",
  "/usr/libexec/webkit2gtk-4.1/MiniBrowser",
].find(existsSync);

// PSS of a process and all its descendants (MiniBrowser's web and network processes).
function pssKiB(root) {
  const tree = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      tree.set(ppid, [...(tree.get(ppid) ?? []), Number(name)]);
    } catch {
      // gone already
    }
  }
  const pids = [root];
  for (let i = 0; i < pids.length; i++) pids.push(...(tree.get(pids[i]) ?? []));
  let total = 0;
  for (const pid of pids) {
    try {
      total += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return total;
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

function serve(onResult) {
  const server = createServer((req, res) => {
    if (req.method === "POST" && req.url === "/result") {
      let body = "";
      req.on("data", (d) => (body += d));
      req.on("end", () => {
        res.end("ok");
        onResult(JSON.parse(body));
      });
      return;
    }
    const path = normalize(join(out, decodeURIComponent(new URL(req.url, "http://x").pathname)));
    if (!path.startsWith(out) || !existsSync(path)) {
      res.statusCode = 404;
      return res.end();
    }
    res.setHeader("content-type", types[extname(path)] ?? "application/octet-stream");
    res.end(readFileSync(path));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function oneRun(display, home, caseName) {
  let settle;
  const result = new Promise((resolve) => (settle = resolve));
  const server = await serve(settle);
  const query = `bytes=${opts.bytes}&chunks=${opts.chunks}&answers=${opts.answers}` + (caseName ? `&case=${encodeURIComponent(caseName)}` : "");
  const url = `http://127.0.0.1:${server.address().port}/bench/markdown-stream.html?${query}`;
  const child = spawn(MINIBROWSER, [url], {
    env: { ...process.env, DISPLAY: display, HOME: home, XDG_RUNTIME_DIR: home, NO_AT_BRIDGE: "1" },
    stdio: "ignore",
  });
  const limit = Number(opts.timeout) * 1000;
  const timeout = new Promise((resolve) => setTimeout(() => resolve({ ok: false, timedOut: true, pss: pssKiB(child.pid) }), limit));
  try {
    const answer = await Promise.race([result, timeout]);
    if (answer.timedOut) return answer;
    await new Promise((resolve) => setTimeout(resolve, Number(opts["idle-seconds"]) * 1000));
    answer.pss = pssKiB(child.pid);
    return answer;
  } finally {
    await stopProcess(child);
    server.close();
  }
}

async function main() {
  if (!MINIBROWSER) {
    console.log("MiniBrowser (WebKitGTK's bare browser) is not installed; nothing measured.");
    return;
  }
  mkdirSync(out, { recursive: true });
  const build = spawnSync("npx", ["--no-install", "vite", "build", "-c", "bench/vite.bench.config.ts", "--logLevel", "warn"], {
    cwd: web,
    env: { ...process.env, CV_BENCH_OUT: out },
    stdio: "inherit",
  });
  if (build.status !== 0) throw new Error("the bench page did not build");
  const xvfb = await startXvfb();
  const home = join(out, "home");
  mkdirSync(home, { recursive: true });
  console.log(`Markdown streaming in ${MINIBROWSER.split("/").slice(-2).join("/")} on Xvfb ${xvfb.display}`);
  if (opts.case) {
    try {
      await pathologicalCases(xvfb.display, home);
    } finally {
      await xvfb.stop();
    }
    return;
  }
  console.log(`  answer ${opts.bytes} bytes in ${opts.chunks} chunks, ${opts.runs} runs\n`);
  try {
    for (let i = 0; i < Number(opts.runs); i++) {
      const answer = await oneRun(xvfb.display, home);
      if (!answer.ok) {
        console.log(`  run ${i + 1}: failed in the page: ${answer.error}`);
        continue;
      }
      const f = answer.figures;
      console.log(
        `  run ${i + 1}: per chunk first tenth ${f.firstTenthMs.toFixed(3)} ms, last tenth ${f.lastTenthMs.toFixed(3)} ms ` +
          `(last/first ${f.ratio.toFixed(2)}); total ${f.totalMs.toFixed(0)} ms`,
      );
      console.log(
        `         of which render and commit: first tenth ${f.renderFirstTenthMs.toFixed(3)} ms, last tenth ${f.renderLastTenthMs.toFixed(3)} ms; ` +
          `slowest chunk ${f.maxChunkMs.toFixed(1)} ms (render ${f.maxRenderMs.toFixed(1)} ms) at ${(100 * f.maxChunkAt).toFixed(0)} % of the answer; ` +
          `paced tasks ${f.pacedTasks} (slowest ${f.maxPacedMs.toFixed(1)} ms)`,
      );
      console.log(
        `         blocks parsed per chunk mean ${f.parsedPerChunk.mean.toFixed(2)} max ${f.parsedPerChunk.max}; ` +
          `rendered mean ${f.renderedPerChunk.mean.toFixed(2)} max ${f.renderedPerChunk.max}`,
      );
      console.log(
        `         frame to frame p50 ${f.frameMs.p50.toFixed(1)} ms p95 ${f.frameMs.p95.toFixed(1)} ms max ${f.frameMs.max.toFixed(1)} ms; ` +
          `chunks of 50 ms or more: ${f.longChunks}`,
      );
      console.log(`         browser PSS after ${opts.answers} answer(s) and ${opts["idle-seconds"]} s idle: ${(answer.pss / 1024).toFixed(1)} MiB`);
    }
  } finally {
    await xvfb.stop();
  }
}

// Names of the pathological answers, read from their module's source.
function caseNames() {
  const source = readFileSync(join(web, "bench/pathological-answers.ts"), "utf8");
  const table = source.slice(source.indexOf("pathologicalAnswers"));
  return [...table.slice(0, table.indexOf("};")).matchAll(/^  "([^"]+)":/gm)].map((m) => m[1]);
}

async function pathologicalCases(display, home) {
  const names = opts.case === "all" ? caseNames() : [opts.case];
  console.log(`  ${opts.chunks === "1" ? "each answer rendered whole" : `each answer in ${opts.chunks} chunks`}; limit ${opts.timeout} s\n`);
  console.log("  case                          total ms   slowest chunk ms (render; at % of the answer)   PSS MiB (answer on the page)   paced tasks (slowest ms)");
  for (const name of names) {
    const answer = await oneRun(display, home, name);
    const pss = (answer.pss / 1024).toFixed(0);
    if (answer.timedOut) console.log(`  ${name.padEnd(28)} > ${opts.timeout} s`.padEnd(62) + `${pss} (at the limit)`);
    else if (!answer.ok) console.log(`  ${name.padEnd(28)} failed in the page: ${answer.error}`);
    else {
      const f = answer.figures;
      const where = `(${f.maxRenderMs.toFixed(0)}; ${(100 * f.maxChunkAt).toFixed(0)} %)`;
      const paced = `${f.pacedTasks} (${f.maxPacedMs.toFixed(0)})`;
      console.log(`  ${name.padEnd(28)}${f.totalMs.toFixed(0).padStart(10)}${f.maxChunkMs.toFixed(0).padStart(19)} ${where.padEnd(28)}   ${pss.padEnd(30)} ${paced}`);
    }
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
