#!/usr/bin/env node
// Time and memory of the answer renderer for answers that make Markdown parsers
// work superlinearly or nest deeply: each rendered whole and streamed in chunks,
// each in its own Node process under jsdom (the real renderer and React, not the
// web view's layout). Prints numbers only; it asserts nothing.
//   node bench/markdown_pathological.mjs [--chunks N] [--timeout SECONDS] [--case NAME]
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { spawnSync } from "node:child_process";
import { parseArgs } from "node:util";

const { values: opts } = parseArgs({
  options: {
    chunks: { type: "string", default: "400" },
    timeout: { type: "string", default: "120" },
    case: { type: "string" },
    // Internal: run one measurement in this process.
    child: { type: "string" },
    bundle: { type: "string" },
    mode: { type: "string" },
  },
});
const web = new URL("../desktop/web/", import.meta.url).pathname;
const require = createRequire(web + "package.json");

function installDom() {
  const { JSDOM } = require("jsdom");
  const dom = new JSDOM("<!doctype html><body></body>", { pretendToBeVisual: true });
  for (const key of ["window", "document", "navigator", "HTMLElement", "Node", "MutationObserver", "getComputedStyle"]) {
    Object.defineProperty(globalThis, key, { value: dom.window[key], configurable: true, writable: true });
  }
}

async function measure() {
  installDom();
  const { renderCase } = await import(pathToFileURL(opts.bundle).href);
  const figures = renderCase(opts.child, opts.mode === "whole" ? 1 : Number(opts.chunks));
  process.stdout.write(JSON.stringify({ ...figures, maxRssKiB: process.resourceUsage().maxRSS }));
}

async function main() {
  const { rolldown } = await import(pathToFileURL(require.resolve("rolldown")).href);
  const out = mkdtempSync(join(tmpdir(), "cv-bench-patho-"));
  try {
    const bundle = await rolldown({
      input: web + "bench/pathological-driver.tsx",
      platform: "browser",
      logLevel: "silent",
      transform: { jsx: "react-jsx", define: { "process.env.NODE_ENV": '"production"' } },
    });
    await bundle.write({ dir: out, format: "esm", entryFileNames: "driver.mjs" });
    const driver = join(out, "driver.mjs");
    installDom();
    const { caseNames, caseLength } = await import(pathToFileURL(driver).href);
    const names = opts.case ? [opts.case] : caseNames;
    console.log(`chunks when streamed: ${opts.chunks}; limit per run: ${opts.timeout} s; Node ${process.version} + jsdom`);
    console.log("case                          bytes      whole ms   whole MiB   streamed ms   max chunk ms   streamed MiB   nodes");
    for (const name of names) {
      const cells = [];
      const bytes = String(caseLength(name));
      let nodes = "";
      for (const mode of ["whole", "streamed"]) {
        const run = spawnSync(
          process.execPath,
          ["--stack-size=984", new URL(import.meta.url).pathname, "--child", name, "--bundle", driver, "--mode", mode, "--chunks", opts.chunks],
          { encoding: "utf8", timeout: Number(opts.timeout) * 1000, maxBuffer: 1 << 20 },
        );
        if (run.error?.code === "ETIMEDOUT" || run.signal) {
          cells.push(`> ${opts.timeout} s`, "-", ...(mode === "streamed" ? ["-"] : []));
          continue;
        }
        if (run.status !== 0) {
          const why = /RangeError[^\n]*|Error[^\n]*/.exec(run.stderr)?.[0] ?? `exit ${run.status}`;
          cells.push(why.slice(0, 30), "-", ...(mode === "streamed" ? ["-"] : []));
          continue;
        }
        const f = JSON.parse(run.stdout);
        nodes = String(f.nodes);
        cells.push(f.ms.toFixed(0), (f.maxRssKiB / 1024).toFixed(0));
        if (mode === "streamed") cells.splice(cells.length - 1, 0, f.maxChunkMs.toFixed(0));
      }
      console.log(
        name.padEnd(28) + bytes.padStart(9) + cells.map((c, i) => String(c).padStart([12, 12, 14, 15, 15][i] ?? 12)).join("") + nodes.padStart(8),
      );
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

if (opts.child) await measure();
else await main();
