// The single-instance claim under Wine (single-instance-probe): a launch while the first
// copy is still starting (no window yet) is heard, and answered once the first copy serves.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import { checkExe, runWine, scratchFolder, sleep, startProbe } from "./wine-check.mjs";

const probe = path.join(path.dirname(checkExe), "single-instance-probe.exe");

test("a second launch during the first one's start-up reveals it once it is up", async (t) => {
  const dir = scratchFolder(t);
  const { ended: firstEnded } = await startProbe([probe, dir.win], "primary");
  try {
    // The first copy holds the claim but serves nobody yet, as while it builds its window:
    // the second launch must wait for it rather than give up. It is given the time to give
    // up (it ends, or five seconds pass) before the first copy starts serving.
    const second = runWine([probe, dir.win]);
    await Promise.race([second, sleep(5_000)]);
    writeFileSync(path.join(dir.posix, "listen"), "");
    const answer = await second;
    assert.equal(answer.stdout.trim(), "secondary");
    assert.ok(existsSync(path.join(dir.posix, "revealed")), "the running copy was not asked to reveal itself");
  } finally {
    writeFileSync(path.join(dir.posix, "stop"), "");
    await firstEnded;
  }
});

test("a second launch stops waiting for a first copy that never answers", async (t) => {
  const dir = scratchFolder(t);
  const { ended: firstEnded } = await startProbe([probe, dir.win], "primary");
  try {
    // The first copy hangs before it ever serves: the later launch gives up after its
    // limit (short here) and says so, instead of waiting for ever.
    const second = await runWine([probe, dir.win, "1500"], { timeoutMs: 120_000 });
    assert.equal(second.stdout.trim(), "secondary");
    assert.match(second.stderr, /already running but did not answer within/);
    assert.ok(!existsSync(path.join(dir.posix, "revealed")));
  } finally {
    writeFileSync(path.join(dir.posix, "listen"), "");
    writeFileSync(path.join(dir.posix, "stop"), "");
    await firstEnded;
  }
});
