// The main window on a bare X server, and what a second launch does to it.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { findWindows, waitForWindow, windowInfo, windowName, sizeHints } from "./x11.mjs";
import { exitWithin, waitFor, isAlive, quitGraceMs } from "./process-utils.mjs";

const SCREEN = { width: 1920, height: 1200 };

let desktop;
before(async () => {
  desktop = await startDesktop({ ...SCREEN, label: "window" });
});
after(async () => {
  await desktop?.stop();
});

describe("first start", () => {
  let home;
  let app;
  let windowId;

  before(async () => {
    home = desktop.newHome("first-start");
    app = desktop.launch(home);
    windowId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
  });
  after(async () => {
    await app?.stop();
  });

  it("opens one window titled Corvane Studio, 1440×920, centred on the screen", async () => {
    assert.equal(await windowName(desktop.xvfb.display, windowId), "Corvane Studio");
    const all = await findWindows(desktop.xvfb.display, APP_TITLE, { onlyVisible: true });
    assert.deepEqual(all, [windowId], "exactly one visible main window");
    const info = await windowInfo(desktop.xvfb.display, windowId);
    assert.equal(info.mapState, "IsViewable");
    assert.deepEqual(
      { width: info.width, height: info.height },
      { width: 1440, height: 920 },
      "logical size at scale 1",
    );
    assert.deepEqual(
      { x: info.x, y: info.y },
      { x: (SCREEN.width - 1440) / 2, y: (SCREEN.height - 920) / 2 },
      "centred on the 1920×1200 screen",
    );
  });

  it("tells the window system it cannot be made smaller than 1080×720", async () => {
    const hints = await sizeHints(desktop.xvfb.display, windowId);
    assert.deepEqual(hints.min, [1080, 720], `WM_NORMAL_HINTS: ${hints.raw}`);
  });

  it("a second launch ends with 0, opens no window and leaves the first running", async () => {
    const second = desktop.launch(home);
    const ended = await exitWithin(second.child, quitGraceMs);
    assert.notEqual(ended, null, "the second process should end on its own");
    assert.deepEqual(ended, { code: 0, signal: null }, `second launch stderr: ${second.stderr()}`);
    assert.ok(isAlive(app.pid), "the first process keeps running");
    const all = await findWindows(desktop.xvfb.display, APP_TITLE);
    assert.deepEqual(all, [windowId], "still exactly one main window (mapped or not)");
    assert.equal((await windowInfo(desktop.xvfb.display, windowId)).mapState, "IsViewable");
  });
});

describe("second launch while the window is hidden", () => {
  it("shows the running window again and ends with 0", async () => {
    const home = desktop.newHome("reveal");
    const running = await desktop.launchUnderDriver(home);
    const windowId = await waitForWindow(desktop.xvfb.display, APP_TITLE);

    // What close-to-tray does: the page hides the window.
    const hidden = await running.session.invoke("plugin:window|hide", {});
    assert.deepEqual(hidden, { ok: true, value: null });
    await waitFor(async () => (await windowInfo(desktop.xvfb.display, windowId)).mapState !== "IsViewable", {
      timeoutMs: 60_000,
      what: "the window to be hidden",
    });

    const second = desktop.launch(home);
    const ended = await exitWithin(second.child, quitGraceMs);
    assert.deepEqual(ended, { code: 0, signal: null }, `second launch stderr: ${second.stderr()}`);
    await waitFor(async () => (await windowInfo(desktop.xvfb.display, windowId)).mapState === "IsViewable", {
      timeoutMs: 60_000,
      what: "the hidden window to be shown again",
    });
    assert.deepEqual(await findWindows(desktop.xvfb.display, APP_TITLE), [windowId]);
    assert.deepEqual(await running.session.invoke("plugin:window|is_visible", {}), { ok: true, value: true });
  });
});

describe("saved state below the minimum size", () => {
  it("opens the window at no less than 1080×720", async () => {
    const home = desktop.newHome("too-small");
    mkdirSync(dirname(home.windowStateFile), { recursive: true });
    const tiny = { width: 500, height: 300, x: 60, y: 40, prev_x: 60, prev_y: 40 };
    writeFileSync(
      home.windowStateFile,
      JSON.stringify({ main: { ...tiny, maximized: false, visible: true, decorated: false, fullscreen: false } }),
    );
    const app = desktop.launch(home);
    try {
      const windowId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
      const info = await windowInfo(desktop.xvfb.display, windowId);
      assert.ok(info.width >= 1080 && info.height >= 720, `window is ${info.width}×${info.height}`);
    } finally {
      await app.stop();
    }
  });
});
