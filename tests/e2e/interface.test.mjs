// The interface on the real executable, under a window manager: sign-in against the
// stand-in service through its approval page, the main screen with its bars and sidebar,
// preferences across restarts, no lost change on quit, close to tray without a tray,
// maximize through the title bar. Screenshots go to build/screenshots/.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { waitFor, run, isAlive } from "./process-utils.mjs";
import { waitForWindow, requestClose } from "./x11.mjs";
import { startFakeService } from "../fake-service/index.js";
import { installOpenerStandIn } from "./opener-stand-in.mjs";
import { saveScreenshot } from "./screenshots.mjs";

let desktop;
let service;

// A Secret Service on the desktop's private bus, so the session lands in a real keyring.
async function startKeyring(home) {
  const env = {
    ...process.env,
    HOME: home.home,
    XDG_DATA_HOME: home.data,
    XDG_RUNTIME_DIR: home.runtime,
    DBUS_SESSION_BUS_ADDRESS: desktop.bus.address,
  };
  const child = spawn("gnome-keyring-daemon", ["--unlock", "--components=secrets", "--daemonize"], {
    env,
    stdio: ["pipe", "ignore", "ignore"],
  });
  child.stdin.end("corvane-test");
  await new Promise((resolve) => child.once("exit", resolve));
  await waitFor(
    async () => {
      const r = await run(
        "dbus-send",
        ["--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
          "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
        { env },
      );
      return /boolean true/.test(r.stdout);
    },
    { timeoutMs: 60_000, what: "the keyring on the bus" },
  );
}

before(async () => {
  desktop = await startDesktop({ label: "ui", windowManager: true });
  service = await startFakeService({ port: 0 });
  await startKeyring(desktop.newHome("keyring"));
});
after(async () => {
  await service?.close();
  await desktop?.stop();
});

// Page helpers: everything through scripts, as the page's own code would act.
const exec = (app, script, args = []) => app.session.execute(script, args);
const has = (app, css) => exec(app, "return !!document.querySelector(arguments[0]);", [css]);
const click = (app, css) =>
  exec(app, "const el = document.querySelector(arguments[0]); if (!el) return false; el.click(); return true;", [css]);
const text = (app, css) => exec(app, "return document.querySelector(arguments[0])?.textContent ?? null;", [css]);
const waitForCss = (app, css, timeoutMs = 60_000) =>
  waitFor(() => has(app, css), { timeoutMs, intervalMs: 100, what: css });
const shot = (app, name) => saveScreenshot(app.session, name, { settleMs: 800 });
async function typeInto(app, css, value) {
  await exec(
    app,
    `const input = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, arguments[1]);
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    [css, value],
  );
}
// Reloads the page after `script` and waits for `css` on the new page. The page being left
// writes nothing after `script`: its own start-up save (500 ms after it started) could still
// land during the reload and replace what the script stored.
async function reloadWith(app, script, args, css) {
  await exec(
    app,
    script + "; Storage.prototype.setItem = Storage.prototype.removeItem = () => {}; window.__before = true; location.reload();",
    args,
  );
  await waitFor(async () => (await exec(app, "return !window.__before && !!document.querySelector(arguments[0]);", [css])), {
    timeoutMs: 60_000,
    intervalMs: 100,
    what: "the reloaded page",
  });
}
const storage = (app) =>
  exec(app, "const o = {}; for (let i = 0; i < localStorage.length; i++) { const k = localStorage.key(i); o[k] = localStorage.getItem(k); } return o;");

// The web engine's helper processes of a running app (its network process keeps web
// storage and finishes its writes after the app has gone).
function helperPids(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}
const lastHelpers = new Map();
function noteHelpers(app, home) {
  lastHelpers.set(home.root, helperPids(app.appPid()));
}

// Starts the app again in the same home, once the last run's helpers are gone (a new
// network process would otherwise open the storage the old one is still closing); the
// launcher's marks of the last run go first.
async function relaunch(home) {
  const helpers = lastHelpers.get(home.root) ?? [];
  await waitFor(() => helpers.every((pid) => !isAlive(pid)), { timeoutMs: 60_000, what: "the last run's helpers to end" });
  for (const mark of ["app.exit", "app.pid"]) rmSync(join(home.root, "launcher", mark), { force: true });
  return desktop.launchUnderDriver(home);
}

async function quitFromMenu(app, home) {
  if (home) noteHelpers(app, home);
  await click(app, ".titlebar-menu-btn");
  await waitForCss(app, ".app-menu-item.is-danger");
  await click(app, ".app-menu-item.is-danger").catch(() => {});
  return app.waitForExit();
}

const seededThreads = () => {
  const now = Date.now();
  return JSON.stringify(
    ["Alpha plan", "Beta notes"].map((title, i) => ({
      id: "seed-" + i,
      title,
      createdAt: now - i,
      updatedAt: now - i,
      agentId: "auto",
      modelId: "",
      messages: [],
    })),
  );
};

describe("window behaviour", () => {
  it("maximize and restore through the title bar", async () => {
    const app = await desktop.launchUnderDriver(desktop.newHome("maximize"));
    await waitForCss(app, ".titlebar .window-controls");
    const maximized = async () => (await app.session.invoke("plugin:window|is_maximized")).value;
    await click(app, ".window-controls button:nth-child(2)");
    await waitFor(async () => (await maximized()) === true && (await has(app, ".titlebar.is-maximized")), {
      what: "maximized",
    });
    assert.equal(await exec(app, "return document.querySelector('.window-controls button:nth-child(2)').title;"), "Pulihkan");
    await click(app, ".window-controls button:nth-child(2)");
    await waitFor(async () => (await maximized()) === false && !(await has(app, ".titlebar.is-maximized")), {
      what: "restored",
    });
    assert.equal(await quitFromMenu(app), 0, app.stderr());
  });

  it("close to tray without a tray minimizes; with it off the close ends the app with 0", async () => {
    const app = await desktop.launchUnderDriver(desktop.newHome("tray"));
    await waitForCss(app, ".window-controls .is-close");
    await exec(app, "localStorage.setItem('cv.closeToTray', '1');");
    await click(app, ".window-controls .is-close");
    await waitFor(async () => (await app.session.invoke("plugin:window|is_minimized")).value === true, {
      what: "minimized",
    });
    assert.ok(isAlive(app.appPid()));
    await app.session.invoke("plugin:window|unminimize");
    await exec(app, "localStorage.setItem('cv.closeToTray', '0');");
    await click(app, ".window-controls .is-close").catch(() => {});
    assert.equal(await app.waitForExit(), 0, app.stderr());
  });

  it("a close request the page does not answer closes the window after two seconds", async () => {
    const home = desktop.newHome("hung");
    const opener = installOpenerStandIn(home);
    const app = await desktop.launchUnderDriver(home);
    const windowId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
    await waitForCss(app, ".login-card");
    // The page's script thread stays busy far longer than the host waits (and than the wait
    // for the exit below, so only the host's own time-out can end the app in time). The
    // message it hands the host first, in the same task, says the loop has begun.
    app.session
      .executeAsync(
        `window.__CORVANE_HOST__.invoke("plugin:opener|open_url", { url: "https://example.invalid/busy" });
         const end = Date.now() + 120000; while (Date.now() < end) {} arguments[0]();`,
        [],
        125_000,
      )
      .catch(() => {});
    await opener.waitForOpened("https://example.invalid/busy");
    const asked = performance.now();
    await requestClose(desktop.xvfb.display, windowId);
    assert.equal(await app.waitForExit(), 0, app.stderr());
    // The host gave the page its two seconds first; a slower machine only makes this later.
    // (The 50 ms spare is for the two clocks' different ticks, not for the machine.)
    assert.ok(performance.now() - asked >= 1_950, `closed ${Math.round(performance.now() - asked)} ms after the request`);
  });
});

describe("sign-in and the main screen", () => {
  let home;

  it("boots into sign-in, signs in through the approval page, and keeps the session only in the keyring", async () => {
    home = desktop.newHome("signin");
    const { opened } = installOpenerStandIn(home);
    let app = await desktop.launchUnderDriver(home);
    await waitForCss(app, ".login-card");
    assert.match(await text(app, ".login-points"), /keyring sistem/);
    await shot(app, "sign-in-dark-id");
    await reloadWith(app, "localStorage.setItem('cv.theme','light'); localStorage.setItem('cv.lang','en')", [], ".login-card");
    assert.equal(await exec(app, "return document.documentElement.dataset.theme;"), "light");
    assert.equal(await text(app, ".login-card h2"), "Connect this device");
    await shot(app, "sign-in-light-en");
    await reloadWith(app, "localStorage.setItem('cv.theme','dark'); localStorage.setItem('cv.lang','id')", [], ".login-card");

    await typeInto(app, ".field input", service.url + "/");
    await click(app, ".login-action");
    const url = await waitFor(() => opened()[0], { timeoutMs: 60_000, what: "the browser to be opened" });
    await waitForCss(app, ".device-code");
    const code = (await text(app, ".device-code span")).trim();
    const page = await fetch(url).then((r) => r.text());
    assert.ok(page.includes(code), "the approval page shows the code the card shows");
    await fetch(service.url + "/device/approve", {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: "code=" + encodeURIComponent(code),
    });

    await waitForCss(app, ".app .sidebar .threads");
    for (const css of [".titlebar", ".topbar", ".statusbar", ".chat-area .chat-scroll", ".chat-area .composer"]) {
      assert.ok(await has(app, css), css);
    }
    await shot(app, "main-dark-id");

    const stored = await storage(app);
    assert.equal(stored["cv.baseUrl"], service.url);
    assert.ok(!Object.keys(stored).some((k) => k.startsWith("cv.secure.")), "no session in web storage");
    assert.ok(!Object.values(stored).some((v) => v.includes("accessToken")), "no token in web storage");
    const secret = await app.session.invoke("secret_get", { key: "session" });
    assert.ok(secret.ok && JSON.parse(secret.value).accessToken, "the keyring holds the session");

    // Theme and language from the top bar, kept across a restart.
    await click(app, ".topbar .lang-switch button:nth-child(2)");
    await click(app, ".topbar-actions .icon-btn");
    await waitFor(async () => (await exec(app, "return document.documentElement.dataset.theme;")) === "light");
    assert.equal(await exec(app, "return document.documentElement.lang;"), "en");
    await shot(app, "main-light-en");
    assert.equal(await quitFromMenu(app, home), 0, app.stderr());

    app = await relaunch(home);
    await waitForCss(app, ".app .sidebar .threads");
    assert.equal(await exec(app, "return document.documentElement.dataset.theme;"), "light");
    assert.equal(await text(app, ".threads-new span"), "New chat");
    assert.equal(await quitFromMenu(app, home), 0, app.stderr());
  });

  for (const way of ["the title-bar menu's quit", "SIGTERM"]) {
    it(`a change followed within 100 ms by ${way} is there after a restart`, async () => {
      let app = await relaunch(home);
      await waitForCss(app, ".app .sidebar .threads");
      await reloadWith(app, "localStorage.setItem('cv.threads.v1', arguments[0])", [seededThreads()], ".thread-item");
      await app.session.setScriptTimeout(60_000);
      // The store's quiet-time save (a 500 ms timer) is held back in this page, so however
      // slow the machine, only the quit itself can write the change.
      const unsavedAtQuit = await app.session.executeAsync(
        `const [quitByMenu, done] = arguments;
         const realSetTimeout = window.setTimeout;
         window.setTimeout = (fn, ms, ...rest) => realSetTimeout(fn, ms === 500 ? 3_600_000 : ms, ...rest);
         const tick = (ms) => new Promise((r) => realSetTimeout(r, ms));
         const until = async (css, ok = () => document.querySelector(css)) => {
           for (let i = 0; i < 2000 && !ok(); i++) await tick(10);
           return document.querySelector(css);
         };
         const unsaved = () => (localStorage.getItem("cv.threads.v1") ?? "").includes("Alpha plan");
         (async () => {
           // A save timer the page set before the hold (at its start) may still be due; one
           // due later fires after it, so past this wait only the quit can write the list.
           await tick(600);
           document.querySelector(".thread-item .thread-delete").click();
           (await until(".dialog-actions .btn.danger")).click();
           await until(".thread-item", () => document.querySelectorAll(".thread-item").length === 1);
           if (quitByMenu) {
             await tick(10);
             document.querySelector(".titlebar-menu-btn").click();
             const quit = await until(".app-menu-item.is-danger");
             done(unsaved());
             quit.click();
           } else {
             done(unsaved());
           }
         })();`,
        [way !== "SIGTERM"],
      );
      assert.equal(unsavedAtQuit, true, "the change was not yet written when the quit began");
      noteHelpers(app, home);
      if (way === "SIGTERM") process.kill(app.appPid(), "SIGTERM");
      assert.equal(await app.waitForExit(), 0, app.stderr());

      app = await relaunch(home);
      await waitForCss(app, ".thread-item");
      const titles = await exec(app, "return [...document.querySelectorAll('.thread-title')].map((e) => e.textContent);");
      assert.deepEqual(titles, ["Beta notes"]);
      // The keyring is shared by the desktop's homes: no session is left behind for later tests.
      if (way === "SIGTERM") await app.session.invoke("secret_delete", { key: "session" });
      assert.equal(await quitFromMenu(app, home), 0, app.stderr());
    });
  }
});
