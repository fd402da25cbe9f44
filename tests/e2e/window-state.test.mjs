// Closing the main window ends the app with 0 and saves where the window was; the next start
// puts it back there.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { startDesktop, APP_TITLE, waitForHomeIdle } from "./app-session.mjs";
import { waitForWindow, windowInfo, moveAndResize, requestClose, findWindows } from "./x11.mjs";
import { exitWithin, waitFor, quitGraceMs } from "./process-utils.mjs";

const SCREEN = { width: 1920, height: 1200 };
const STATE_KEYS = ["decorated", "fullscreen", "height", "maximized", "prev_x", "prev_y", "visible", "width", "x", "y"];

let desktop;
before(async () => {
  desktop = await startDesktop({ ...SCREEN, label: "state" });
});
after(async () => {
  await desktop?.stop();
});

const readState = (home) => JSON.parse(readFileSync(home.windowStateFile, "utf8"));

describe("closing with no close listener on the page", () => {
  it("plugin:window|close from the page ends the app with 0 and writes the state file", async () => {
    const home = desktop.newHome("close-invoke");
    const app = await desktop.launchUnderDriver(home);
    await waitForWindow(desktop.xvfb.display, APP_TITLE);
    assert.equal(existsSync(home.windowStateFile), false, "nothing saved before the window goes");

    // The call may or may not get its reply before the page goes away.
    await app.session.invoke("plugin:window|close", {}).catch(() => {});
    assert.equal(await app.waitForExit(), 0, `app stderr: ${app.stderr()}`);

    const state = readState(home);
    assert.deepEqual(Object.keys(state), ["main"]);
    assert.deepEqual(Object.keys(state.main).sort(), STATE_KEYS);
    assert.deepEqual(state.main, {
      ...state.main,
      width: 1440,
      height: 920,
      x: (SCREEN.width - 1440) / 2,
      y: (SCREEN.height - 920) / 2,
      prev_x: (SCREEN.width - 1440) / 2,
      prev_y: (SCREEN.height - 920) / 2,
      maximized: false,
      visible: true,
      decorated: false,
      fullscreen: false,
    });
  });
});

describe("window state across a restart", () => {
  it("a moved and resized window, closed like a window manager closes it, reopens in the same place", async () => {
    const home = desktop.newHome("restart");
    const placed = { x: 137, y: 61, width: 1217, height: 803 };

    const first = desktop.launch(home);
    const firstId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
    await moveAndResize(desktop.xvfb.display, firstId, placed);
    await waitFor(
      async () => {
        const i = await windowInfo(desktop.xvfb.display, firstId);
        return i.x === placed.x && i.y === placed.y && i.width === placed.width && i.height === placed.height;
      },
      { timeoutMs: 60_000, what: "the window to take the new place and size" },
    );
    await requestClose(desktop.xvfb.display, firstId);
    const ended = await exitWithin(first.child, quitGraceMs);
    assert.deepEqual(ended, { code: 0, signal: null }, `first run stderr: ${first.stderr()}`);
    assert.deepEqual(await findWindows(desktop.xvfb.display, APP_TITLE), [], "the window is gone");

    const saved = readState(home).main;
    assert.deepEqual(
      { x: saved.x, y: saved.y, width: saved.width, height: saved.height, maximized: saved.maximized },
      { ...placed, maximized: false },
    );

    await waitForHomeIdle(home);
    const second = desktop.launch(home);
    try {
      const secondId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
      const info = await windowInfo(desktop.xvfb.display, secondId);
      assert.deepEqual({ x: info.x, y: info.y, width: info.width, height: info.height }, placed);
    } finally {
      await second.stop();
    }
  });
});
