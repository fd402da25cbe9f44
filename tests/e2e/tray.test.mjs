// The tray icon in a real notification area (trayer under openbox): it is embedded, a left
// press hides and reveals the window, each menu entry reaches the page or quits; and
// without a tray the app says so once and runs on.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { waitForWindow } from "./x11.mjs";
import { run, waitFor, stopProcess } from "./process-utils.mjs";

let desktop;
before(async () => {
  desktop = await startDesktop({ label: "tray", windowManager: true });
});
after(async () => {
  await desktop?.stop();
});

const x = (args) => run(args[0], args.slice(1), { env: { ...process.env, DISPLAY: desktop.xvfb.display } });

function startTrayer() {
  const child = spawn(
    "trayer",
    ["--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "200", "--heighttype", "pixel", "--height", "40"],
    { env: { ...process.env, DISPLAY: desktop.xvfb.display }, stdio: "ignore" },
  );
  return { stop: () => stopProcess(child) };
}

// The app's icon window inside trayer's panel: its centre on the screen.
async function trayIconCentre() {
  return waitFor(
    async () => {
      const tree = (await x(["xwininfo", "-root", "-tree"])).stdout.split("\n");
      const panel = tree.findIndex((l) => /"panel": \("panel" "trayer"\)/.test(l));
      if (panel < 0) return null;
      const line = tree.slice(panel + 1).find((l) => /\("com\.corvane\.studio"/.test(l));
      const m = line && /(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/.exec(line);
      return m ? { x: Number(m[3]) + (Number(m[1]) >> 1), y: Number(m[4]) + (Number(m[2]) >> 1) } : null;
    },
    { timeoutMs: 60_000, what: "the tray icon embedded in trayer" },
  );
}

const mapState = async (id) => (await x(["xwininfo", "-id", id])).stdout.match(/Map State: (\w+)/)?.[1];

async function click(point, button) {
  await x(["xdotool", "mousemove", String(point.x), String(point.y), "click", String(button)]);
}

// Opens the menu with the right button and picks the entry `steps` down (separators skipped).
async function pickMenuEntry(icon, steps) {
  const menuShown = async () =>
    (await x(["xwininfo", "-root", "-children"])).stdout
      .split("\n")
      .some((l) => /"Corvane-studio"\)/.test(l) && !/ 1440x920\+/.test(l) && !/\+-\d+\+-\d+\s*$/.test(l) && !/ 10x10\+/.test(l));
  await click(icon, 3);
  await waitFor(menuShown, { what: "the tray menu" });
  await x(["xdotool", "key", ...Array(steps).fill("Down"), "Return"]);
}

describe("tray", () => {
  it("with a tray: embedded icon, left press toggles, menu entries reach the page, quit ends with 0", async () => {
    const trayer = startTrayer();
    try {
      await withTray();
    } finally {
      await trayer.stop();
    }
  });

  async function withTray() {
    const home = desktop.newHome("tray");
    const app = await desktop.launchUnderDriver(home);
    const windowId = String(await waitForWindow(desktop.xvfb.display, APP_TITLE));
    const icon = await trayIconCentre();
    assert.deepEqual(await app.session.invoke("plugin:tray|get_by_id", { id: "main" }), { ok: true, value: { id: "main" } });
    assert.doesNotMatch(app.stderr(), /tray setup failed/);
    // The mark is the window's icon too, at several sizes.
    const icon32 = await x(["xprop", "-id", windowId, "_NET_WM_ICON"]);
    assert.match(icon32.stdout, /Icon \(32 x 32\)|_NET_WM_ICON\(CARDINAL\) = 16, 16,/);

    // Menu commands heard by the page, in the order chosen.
    await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__menu = [];
       window.__CORVANE_HOST__.listen("cv://menu", (e) => window.__menu.push(e.payload)).then(() => done(true));`,
    );

    await click(icon, 1);
    await waitFor(async () => (await mapState(windowId)) === "IsUnMapped", { what: "the window hidden to the tray" });
    await click(icon, 1);
    await waitFor(async () => (await mapState(windowId)) === "IsViewable", { what: "the window back" });
    const active = await x(["xdotool", "getactivewindow"]);
    assert.equal(Number(active.stdout.trim()), Number(windowId), "revealed and focused");

    // A minimized window is brought back, not hidden.
    await x(["xdotool", "windowminimize", windowId]);
    await waitFor(async () => (await mapState(windowId)) === "IsUnMapped", { what: "the window minimized" });
    await click(icon, 1);
    await waitFor(async () => (await mapState(windowId)) === "IsViewable", { what: "the minimized window restored" });

    // "Chat baru" while hidden: the window comes back first, then the page hears it.
    await click(icon, 1);
    await waitFor(async () => (await mapState(windowId)) === "IsUnMapped", { what: "hidden again" });
    for (const steps of [2, 3, 4]) await pickMenuEntry(icon, steps);
    await waitFor(async () => (await app.session.execute("return window.__menu.length")) === 3, {
      what: "three menu commands in the page",
    });
    assert.deepEqual(await app.session.execute("return window.__menu"), ["new-chat", "settings", "check-updates"]);
    assert.equal(await mapState(windowId), "IsViewable");

    // "Keluar" with the window hidden ends the app with exit code 0.
    await click(icon, 1);
    await waitFor(async () => (await mapState(windowId)) === "IsUnMapped", { what: "hidden before quitting" });
    await pickMenuEntry(icon, 5);
    assert.equal(await app.waitForExit(), 0);
  }

  it("without a tray: one failure line, no icon record, the window stays usable", async () => {
    const home = desktop.newHome("no-tray");
    const app = await desktop.launchUnderDriver(home);
    await waitFor(() => /tray setup failed: /.test(app.stderr()), { what: "the tray failure line" });
    assert.equal(app.stderr().match(/tray setup failed: /g).length, 1);
    assert.deepEqual(await app.session.invoke("plugin:tray|get_by_id", { id: "main" }), { ok: true, value: null });
    assert.deepEqual(await app.session.invoke("plugin:app|name"), { ok: true, value: "Corvane Studio" });
  });
});
