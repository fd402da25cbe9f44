// Requests for a new window, from real pointer clicks on the running app: window.open after a
// click and links with a named target. In-scope addresses (http, https, mailto, tel) go to
// the system's opener; nothing else opens anything; the page stays where it is and the app
// keeps running. A stand-in xdg-open first on PATH records each address it is given.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { findWindows, waitForWindow, windowInfo } from "./x11.mjs";
import { run, waitFor, isAlive } from "./process-utils.mjs";
import { installOpenerStandIn } from "./opener-stand-in.mjs";

let desktop;
let app;
let windowId;
let opener;

before(async () => {
  desktop = await startDesktop({ label: "new-window" });
  const home = desktop.newHome("new-window");
  opener = installOpenerStandIn(home);
  app = await desktop.launchUnderDriver(home);
  windowId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
});
after(async () => {
  await desktop?.stop();
});

const opened = () => opener.opened();

// A refused request leaves no trace to wait for. An address that does open, clicked after
// it, is the sign: the host handles the clicks in order, so once the marker has reached the
// opener a wrong launch from before it would have too.
let markers = 0;
async function openedUpToMarker(before) {
  const marker = `https://example.invalid/marker-${++markers}`;
  await clickCovering({ kind: "open", url: marker, target: "_blank" });
  await opener.waitForOpened(marker);
  const since = opened().slice(before);
  assert.equal(since.at(-1), marker);
  return since.slice(0, -1);
}

// Covers the whole page with one element that does `action` when clicked, then clicks the
// middle of the window with the X server's pointer: a click WebKit counts as the user's.
async function clickCovering(action) {
  await app.session.execute(
    `const [action] = arguments;
     document.getElementById("cv-e2e-cover")?.remove();
     const el = document.createElement(action.kind === "link" ? "a" : "button");
     el.id = "cv-e2e-cover";
     el.textContent = "click";
     el.style.cssText = "position:fixed;inset:0;width:100vw;height:100vh;z-index:2147483647;display:block;";
     window.__cvCoverClicked = false;
     el.addEventListener("click", () => { window.__cvCoverClicked = true; });
     if (action.kind === "link") {
       el.setAttribute("href", action.url);
       el.setAttribute("target", action.target);
     } else {
       el.addEventListener("click", () => { window.open(action.url, action.target); });
     }
     document.body.appendChild(el);`,
    [action],
  );
  const info = await windowInfo(desktop.xvfb.display, windowId);
  const x = info.x + Math.floor(info.width / 2);
  const y = info.y + Math.floor(info.height / 2);
  const r = await run("xdotool", ["mousemove", String(x), String(y), "click", "1"], {
    env: { ...process.env, DISPLAY: desktop.xvfb.display },
  });
  assert.equal(r.code, 0, r.stderr);
  // xdotool returns once the X server has the click, before WebKit has handled it: the next
  // cover must not replace this one first, or the click would land on the next one instead.
  await waitFor(() => app.session.execute("return window.__cvCoverClicked === true;"), {
    timeoutMs: 60_000,
    what: "the page to see the click",
  });
}

async function assertStillHome() {
  assert.ok(isAlive(app.appPid()), `the app ended (status ${app.exitStatus()}): ${app.stderr()}`);
  assert.equal(await app.session.execute("return location.href;"), "corvane://localhost/");
  assert.equal((await findWindows(desktop.xvfb.display, APP_TITLE)).length, 1, "no second window");
}

const CASES = [
  { what: "window.open of an https address", kind: "open", url: "https://example.invalid/popup?a=1&b=$(x)", target: "_blank", opens: true },
  { what: "window.open of a mailto address into a named window", kind: "open", url: "mailto:someone@example.invalid", target: "mail", opens: true },
  { what: "window.open of a tel address", kind: "open", url: "tel:+6221555", target: "", opens: true },
  { what: "window.open of an http address", kind: "open", url: "http://example.invalid/plain", target: "_blank", opens: true },
  { what: "a link with a named target to https", kind: "link", url: "https://example.invalid/named", target: "x", opens: true },
  { what: "a link with a named target to mailto", kind: "link", url: "mailto:other@example.invalid", target: "other", opens: true },
  { what: "window.open of a file address", kind: "open", url: "file:///etc/passwd", target: "_blank", opens: false },
  { what: "window.open with no address", kind: "open", url: "", target: "_blank", opens: false },
  { what: "window.open of the app's own page", kind: "open", url: "corvane://localhost/", target: "_blank", opens: false },
  { what: "a link with a named target to a file address", kind: "link", url: "file:///etc/hostname", target: "x", opens: false },
  { what: "a link with a named target to the app's own page", kind: "link", url: "corvane://localhost/other", target: "y", opens: false },
];

for (const c of CASES) {
  it(`${c.what}: ${c.opens ? "goes to the system's opener" : "opens nothing"}; the app stays`, async () => {
    const before = opened().length;
    await clickCovering(c);
    if (c.opens) {
      const expected = new URL(c.url).href;
      await opener.waitForOpened(expected);
      assert.deepEqual(opened().slice(before), [expected]);
    } else {
      assert.deepEqual(await openedUpToMarker(before), []);
    }
    await assertStillHome();
  });
}

it("window.open without a click opens nothing", async () => {
  const before = opened().length;
  const result = await app.session.execute("return window.open('https://example.invalid/no-gesture', '_blank');");
  assert.equal(result, null, "no window object is handed to the page");
  assert.deepEqual(await openedUpToMarker(before), []);
  await assertStillHome();
});
