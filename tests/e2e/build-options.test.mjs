// The WebDriver switch is only in test builds: off unless asked for, and the build script
// says so itself, since CMake keeps the value of an earlier (test) configuration of build/.
import { it, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { REPO_ROOT } from "./app-session.mjs";
import { run } from "./process-utils.mjs";

const scratch = mkdtempSync(join(tmpdir(), "cv-build-options-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

it("a configuration that does not mention it builds without automation", async () => {
  const dir = join(scratch, "fresh");
  // The option is declared before anything is found, so the command library alone will do.
  const r = await run("cmake", ["-S", REPO_ROOT, "-B", dir, "-DCV_COMMANDS_ONLY=ON"], { timeoutMs: 120_000 });
  assert.equal(r.code, 0, r.stderr);
  assert.match(readFileSync(join(dir, "CMakeCache.txt"), "utf8"), /^CV_TEST_BUILD:BOOL=OFF$/m);
});

it("scripts/build.sh configures with automation off explicitly", async () => {
  // A stand-in cmake first on PATH records its arguments.
  const bin = join(scratch, "bin");
  const log = join(scratch, "cmake.log");
  await run("mkdir", ["-p", bin]);
  writeFileSync(join(bin, "cmake"), `#!/bin/sh\necho "$*" >> "${log}"\nexit 0\n`, { mode: 0o755 });
  const r = await run("sh", [join(REPO_ROOT, "scripts/build.sh")], {
    env: { ...process.env, PATH: `${bin}:${process.env.PATH}` },
  });
  assert.equal(r.code, 0, r.stderr);
  const configure = readFileSync(log, "utf8").split("\n").find((l) => l.startsWith("-S "));
  assert.ok(configure, "build.sh configures");
  assert.match(configure, /(^| )-DCV_TEST_BUILD=OFF( |$)/);
});
