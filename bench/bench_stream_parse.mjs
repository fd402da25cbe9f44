// Prints how the chat stream's event cutting scales with one very large event:
// time and characters scanned for events of growing size, cut into 1 KiB chunks.
// Asserts nothing. Run from the repository root: node bench/bench_stream_parse.mjs
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const web = new URL("../desktop/web/", import.meta.url).pathname;
const { rolldown } = await import(pathToFileURL(createRequire(web + "package.json").resolve("rolldown")).href);

// The engine is TypeScript: bundle the one module into a temporary ES module first.
const out = mkdtempSync(join(tmpdir(), "cv-bench-stream-"));
const bundle = await rolldown({ input: web + "engine/service/sse-stream.ts", logLevel: "silent" });
await bundle.write({ dir: out, format: "esm", entryFileNames: "sse-stream.mjs" });
const { createEventCutter } = await import(pathToFileURL(join(out, "sse-stream.mjs")).href);
rmSync(out, { recursive: true, force: true });

console.log("event size    chunks   scanned/size   ms");
for (const mib of [0.5, 1, 2, 4]) {
  const payload = "data: " + "x".repeat(Math.round(mib * 1024 * 1024));
  const cutter = createEventCutter();
  const started = performance.now();
  let events = 0;
  let chunks = 0;
  for (let at = 0; at < payload.length; at += 1024, chunks++) events += cutter.push(payload.slice(at, at + 1024)).length;
  events += cutter.push("\n\n").length;
  const ms = performance.now() - started;
  if (events !== 1) throw new Error("expected one event, got " + events);
  console.log(
    `${(mib + " MiB").padEnd(12)}  ${String(chunks).padStart(6)}   ${(cutter.scanned / payload.length).toFixed(3).padStart(12)}   ${ms.toFixed(1)}`,
  );
}
