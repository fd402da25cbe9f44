// The page never leaves the app's origin: navigations elsewhere (about:blank included) are
// refused, and the context menu offers nothing that navigates; with nothing left, no menu.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { waitForWindow, windowInfo } from "./x11.mjs";
import { run, waitFor } from "./process-utils.mjs";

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

// A round trip through the host, sent after what came before it in the page: the host
// answers its messages from the page in order, so by the answer it has dealt with the
// earlier ones (a navigation's policy question, a context menu's request).
async function hostCaughtUp() {
  const r = await app.session.invoke("plugin:window|is_maximized");
  assert.equal(r.ok, true, JSON.stringify(r));
}

describe("navigation away from the app", () => {
  for (const url of ["about:blank", "about:blank#x", "data:text/html,<p>x</p>", "file:///etc/hostname", "https://example.invalid/"]) {
    it(`to ${url} is refused`, async () => {
      // A refused navigation leaves no trace to wait for. An allowed one would have begun by
      // the time the host has answered a message sent after it, and beginning to leave the
      // page runs its beforeunload listeners first.
      await app.session.execute(
        `window.__leaving = false;
         addEventListener("beforeunload", () => { window.__leaving = true; }, { once: true });
         location.assign(arguments[0]);`,
        [url],
      );
      await app.session.executeAsync("const done = arguments[0]; setTimeout(() => requestAnimationFrame(() => done()), 0);");
      await hostCaughtUp();
      assert.equal(await app.session.execute("return window.__leaving;"), false, "the page did not begin to leave");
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
       window.__contextMenus = 0;
       el.addEventListener("contextmenu", () => window.__contextMenus++);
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
    // Nothing to wait for when no menu comes: the page has had the click, and the host has
    // dealt with a message sent after it, so a menu would have been shown by now.
    await waitFor(() => app.session.execute("return window.__contextMenus === 1;"), { timeoutMs: 60_000, what: "the page to have the click" });
    await hostCaughtUp();
    assert.deepEqual(await topWindows(), before, "no menu window appeared");
    await run("xdotool", ["key", "Escape"], { env: xenv() });
  });
});
