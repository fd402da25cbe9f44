// Start-up failure: with no display to open a window on, the app reports and exits 101.
import { it, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { makeHome, appEnv, launchApp } from "./app-session.mjs";
import { exitWithin, quitGraceMs } from "./process-utils.mjs";

const homes = [];
after(() => homes.forEach((h) => h.remove()));

it("without a display exits 101, says why on stderr and leaves no window state behind", async () => {
  const home = makeHome("no-display");
  homes.push(home);
  const env = appEnv({ home }); // no DISPLAY, no WAYLAND_DISPLAY
  assert.equal(env.DISPLAY, undefined);
  assert.equal(env.WAYLAND_DISPLAY, undefined);
  const app = launchApp(env);
  const ended = await exitWithin(app.child, quitGraceMs);
  if (ended === null) await app.stop();
  assert.deepEqual(ended, { code: 101, signal: null }, `stderr: ${app.stderr()}`);
  assert.match(app.stderr(), /error while running Corvane Studio: \S/);
  assert.equal(existsSync(home.windowStateFile), false, "no window was made, so no state is saved");
});
