// The main window under a real window manager (openbox): no system frame, and a maximized
// window comes back maximized with its earlier size kept for un-maximizing.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import { dirname } from "node:path";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { waitForWindow, windowInfo, frameExtents } from "./x11.mjs";
import { waitFor } from "./process-utils.mjs";

const SCREEN = { width: 1920, height: 1200 };
const CENTRED = { x: (SCREEN.width - 1440) / 2, y: (SCREEN.height - 920) / 2, width: 1440, height: 920 };

let desktop;
before(async () => {
  desktop = await startDesktop({ ...SCREEN, label: "wm", windowManager: true });
});
after(async () => {
  await desktop?.stop();
});

const placement = async (id) => {
  const { x, y, width, height } = await windowInfo(desktop.xvfb.display, id);
  return { x, y, width, height };
};

async function waitForPlacement(id, expected, what) {
  await waitFor(async () => JSON.stringify(await placement(id)) === JSON.stringify(expected), {
    timeoutMs: 60_000,
    what,
  }).catch(async (err) => {
    assert.deepEqual(await placement(id), expected, err.message);
  });
}

describe("under a window manager", () => {
  it("the window gets no frame or title bar and stays centred", async () => {
    const home = desktop.newHome("frame");
    const app = desktop.launch(home);
    try {
      const id = await waitForWindow(desktop.xvfb.display, APP_TITLE);
      const extents = await waitFor(() => frameExtents(desktop.xvfb.display, id), {
        timeoutMs: 60_000,
        what: "openbox to report the window's frame",
      });
      assert.deepEqual(extents, [0, 0, 0, 0]);
      assert.deepEqual(await placement(id), CENTRED);
    } finally {
      await app.stop();
    }
  });

  it("quit while maximized: the next start is maximized, and un-maximizing restores the earlier place and size", async () => {
    const home = desktop.newHome("maximized");
    const first = await desktop.launchUnderDriver(home);
    const firstId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
    await waitForPlacement(firstId, CENTRED, "the centred first window");

    assert.deepEqual(await first.session.invoke("plugin:window|toggle_maximize", {}), { ok: true, value: null });
    await waitForPlacement(firstId, { x: 0, y: 0, ...SCREEN }, "the window to fill the screen");
    await first.session.invoke("plugin:process|exit", { code: 0 }).catch(() => {});
    assert.equal(await first.waitForExit(), 0, `app stderr: ${first.stderr()}`);

    const saved = JSON.parse(readFileSync(home.windowStateFile, "utf8")).main;
    assert.deepEqual(
      { maximized: saved.maximized, prev_x: saved.prev_x, prev_y: saved.prev_y, width: saved.width, height: saved.height },
      { maximized: true, prev_x: CENTRED.x, prev_y: CENTRED.y, width: CENTRED.width, height: CENTRED.height },
    );

    // The driver's launcher is per home, so the second start gets a fresh home with the saved file.
    const next = desktop.newHome("maximized-again");
    mkdirSync(dirname(next.windowStateFile), { recursive: true });
    copyFileSync(home.windowStateFile, next.windowStateFile);
    const second = await desktop.launchUnderDriver(next);
    const secondId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
    await waitForPlacement(secondId, { x: 0, y: 0, ...SCREEN }, "the window to open maximized");
    assert.deepEqual(await second.session.invoke("plugin:window|is_maximized", {}), { ok: true, value: true });

    await second.session.invoke("plugin:window|toggle_maximize", {});
    await waitForPlacement(secondId, CENTRED, "the window back at its earlier place and size");
  });
});
