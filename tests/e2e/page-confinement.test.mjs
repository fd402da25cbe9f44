// The page never leaves the app's origin: navigations elsewhere (about:blank included) are
// refused, and the context menu offers nothing that navigates; with nothing left, no menu.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { waitForWindow, windowInfo } from "./x11.mjs";
import { run, waitFor, sleep } from "./process-utils.mjs";

let desktop;
let app;
let windowId;

before(async () => {
  desktop = await startDesktop({ label: "confinement" });
  app = await desktop.launchUnderDriver(desktop.newHome("confinement"));
  windowId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
});
after(async () => {
  await desktop?.stop();
});

const xenv = () => ({ ...process.env, DISPLAY: desktop.xvfb.display });

describe("navigation away from the app", () => {
  for (const url of ["about:blank", "about:blank#x", "data:text/html,<p>x</p>", "file:///etc/hostname", "https://example.invalid/"]) {
    it(`to ${url} is refused`, async () => {
      await app.session.execute("location.assign(arguments[0]);", [url]);
      // A refused navigation leaves no trace to wait for: give an allowed one time to commit.
      await sleep(1_000);
      assert.equal(await app.session.execute("return location.href;"), "corvane://localhost/");
      assert.equal(await app.session.execute("return typeof window.__CORVANE_HOST__;"), "object");
    });
  }
});

describe("context menu", () => {
  // Visible top-level windows: a context menu is one of its own.
  const topWindows = async () =>
    (await run("xdotool", ["search", "--onlyvisible", "--maxdepth", "1", ""], { env: xenv() })).stdout
      .split(/\s+/)
      .filter(Boolean);

  async function rightClickOver(html) {
    await app.session.execute(
      `document.getElementById("cv-e2e-cover")?.remove();
       const el = document.createElement("div");
       el.id = "cv-e2e-cover";
       el.innerHTML = arguments[0];
       el.style.cssText = "position:fixed;inset:0;z-index:2147483647;display:flex;";
       el.firstElementChild.style.cssText = "flex:1;";
       document.body.appendChild(el);`,
      [html],
    );
    const info = await windowInfo(desktop.xvfb.display, windowId);
    const r = await run(
      "xdotool",
      ["mousemove", String(info.x + Math.floor(info.width / 2)), String(info.y + Math.floor(info.height / 2)), "click", "3"],
      { env: xenv() },
    );
    assert.equal(r.code, 0, r.stderr);
  }

  it("shows the editing items over a text field", async () => {
    const before = await topWindows();
    await rightClickOver("<textarea>some text</textarea>");
    try {
      await waitFor(async () => (await topWindows()).length > before.length, { timeoutMs: 60_000, what: "a context menu" });
    } finally {
      await run("xdotool", ["key", "Escape"], { env: xenv() });
      await waitFor(async () => (await topWindows()).length === before.length, { timeoutMs: 60_000, what: "the menu to close" });
    }
  });

  it("shows nothing over the page itself, where only back, forward, reload and inspect were offered", async () => {
    const before = await topWindows();
    await rightClickOver("<div></div>");
    await sleep(1_000);
    assert.deepEqual(await topWindows(), before, "no menu window appeared");
    await run("xdotool", ["key", "Escape"], { env: xenv() });
  });
});
