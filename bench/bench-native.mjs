// The native pieces the benches build next to the app: the bare WebKitGTK program (the
// yardstick) and the web process extension that gives pages a forced garbage collection.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { REPO_ROOT } from "../tests/e2e/app-session.mjs";
import { run } from "../tests/e2e/process-utils.mjs";

export const BENCH_BUILD = join(REPO_ROOT, "build/bench");
export const BARE_BIN = join(BENCH_BUILD, "bare-webkit");
/** The folder handed to the app (CORVANE_TEST_WEB_EXTENSIONS) and the bare program. */
export const GC_EXTENSION_DIR = join(BENCH_BUILD, "web-extensions");

async function pkgFlags(name) {
  const r = await run("pkg-config", ["--cflags", "--libs", name]);
  if (r.code !== 0) throw new Error(`pkg-config ${name}: ${r.stderr}`);
  return r.stdout.trim().split(/\s+/);
}

async function compile(args) {
  const r = await run("cc", ["-O2", "-Wno-deprecated-declarations", ...args], { timeoutMs: 300_000 });
  if (r.code !== 0) throw new Error(`cc ${args.join(" ")} failed:\n${r.stdout}${r.stderr}`);
}

export async function buildBenchNatives() {
  mkdirSync(GC_EXTENSION_DIR, { recursive: true });
  await compile([join(REPO_ROOT, "bench/bare_webkit.c"), "-o", BARE_BIN, ...(await pkgFlags("webkit2gtk-4.0"))]);
  await compile([
    "-shared",
    "-fPIC",
    join(REPO_ROOT, "bench/gc_extension.c"),
    "-o",
    join(GC_EXTENSION_DIR, "libbench-gc.so"),
    ...(await pkgFlags("webkit2gtk-web-extension-4.0")),
  ]);
}
