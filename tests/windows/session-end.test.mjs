// The end of the user's session (sign-out, shutdown) under Wine, whose wineboot sends the
// same end-session messages Windows does: the app never refuses it, even with a window
// that turns down close requests, and quits with its saves within the time allowed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { checkExe, runWine, scratchFolder, startProbe } from "./wine-check.mjs";

const probe = path.join(path.dirname(checkExe), "session-end-probe.exe");

test("ending the session is never refused: the app saves and ends while Windows waits", async (t) => {
  const dir = scratchFolder(t);
  const { child: app, ended: appEnded } = await startProbe([probe, dir.win], "ready");
  try {
    const ending = await runWine(["wineboot", "--end-session"], { timeoutMs: 120_000 });
    assert.equal(ending.code, 0, `the session end was refused: ${ending.stderr}`);
    assert.equal(await appEnded, 0);
    assert.ok(existsSync(path.join(dir.posix, "quit-started")), "the quit never ran");
    assert.ok(existsSync(path.join(dir.posix, "saved")), "the exit step never ran");
  } finally {
    app.kill("SIGKILL");
    await appEnded;
  }
});
