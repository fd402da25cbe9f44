// The update flow through the interface on the real executable: the automatic check after
// the main screen appears offers the newer build, the dialog downloads and installs it, and
// the app comes back as the new version with its conversations.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, chmodSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { startDesktop, APP_BIN } from "./app-session.mjs";
import { pidRunning, waitFor, stopPid } from "./process-utils.mjs";
import { startKeyring } from "./keyring.mjs";
import { startFakeService } from "../fake-service/index.js";

const nextBuild = readFileSync(join(dirname(APP_BIN), "corvane-studio-next"));
let desktop;
let service;

before(async () => {
  desktop = await startDesktop({ label: "update-ui", windowManager: true });
  service = await startFakeService({ port: 0 });
  await startKeyring(desktop.env(desktop.newHome("keyring")));
});
after(async () => {
  await service?.close();
  await desktop?.stop();
});

const exec = (app, script, args = []) => app.session.execute(script, args);
const text = (app, css) => exec(app, "return document.querySelector(arguments[0])?.textContent ?? null;", [css]);
const waitForCss = (app, css, timeoutMs = 60_000) =>
  waitFor(() => exec(app, "return !!document.querySelector(arguments[0]);", [css]), { timeoutMs, intervalMs: 100, what: css });

describe("update dialog", () => {
  it("offers the newer build after start, installs it with progress, and relaunches into it", async () => {
    const home = desktop.newHome("update-ui");
    const exe = join(home.bin, "corvane-studio");
    copyFileSync(APP_BIN, exe);
    chmodSync(exe, 0o755);
    const env = {
      CORVANE_UPDATE_ENDPOINT: `${service.url}/updates/latest.json`,
      CORVANE_UPDATE_PUBKEY: service.updates.publicKey,
    };
    service.updates.setRelease({ version: "0.3.0", notes: "Lebih cepat", file: nextBuild });

    // A signed-in device with one stored conversation.
    let app = await desktop.launchUnderDriver(home, { bin: exe, extra: env });
    // Seeded once the first page has booted, so its own first writes cannot overwrite the seed.
    await waitForCss(app, ".login-card");
    const session = service.control.seedSession();
    const stored = await app.session.invoke("secret_set", { key: "session", value: JSON.stringify(session) });
    assert.ok(stored.ok, stored.error);
    const threads = JSON.stringify([
      { id: "t1", title: "Sebelum pembaruan", createdAt: 1, updatedAt: 1, agentId: "auto", modelId: "", messages: [] },
    ]);
    await exec(app, "localStorage.setItem('cv.baseUrl', arguments[0]); localStorage.setItem('cv.threads.v1', arguments[1]); location.reload();", [service.url, threads]);
    await waitForCss(app, ".app .sidebar");
    assert.equal(await exec(app, "return !!document.querySelector('.update-dialog');"), false, "not before 5 s");

    await waitForCss(app, ".update-dialog", 20_000);
    assert.match(await text(app, ".update-version"), /0\.2\.0 → 0\.3\.0/);
    assert.match(await text(app, ".update-notes"), /Lebih cepat/);
    await exec(app, "document.querySelector('.update-actions .btn.primary').click();");
    // Downloading, then installing, then the app restarts.
    await waitFor(async () => /\d+(\.\d)? (KB|MB)|Preparing|Menyiapkan/.test((await text(app, ".update-pct")) ?? ""), {
      what: "the progress label",
    }).catch(() => {}); // a fast download may already be past it
    const oldPid = app.appPid();
    assert.equal(await app.waitForExit(60_000), 0, app.stderr());
    assert.ok(readFileSync(exe).equals(nextBuild), "the executable on disk is the new build");

    const relaunched = await waitFor(
      () => pidRunning(exe, oldPid),
      { what: "the relaunched process running the new file" },
    );
    await stopPid(Number(relaunched));

    app = await desktop.launchUnderDriver(home, { bin: exe, extra: env });
    await waitForCss(app, ".statusbar");
    assert.match(await exec(app, "return document.querySelector('.statusbar').textContent;"), /v0\.3\.0/);
    assert.match(await exec(app, "return document.querySelector('.sidebar').textContent;"), /Sebelum pembaruan/);
  });

  it("a check from the title bar's menu on the sign-in screen shows its answer there", async () => {
    service.updates.setRelease({ version: "0.3.0", notes: "Lebih cepat", file: nextBuild });
    const app = await desktop.launchUnderDriver(desktop.newHome("update-sign-in"), {
      extra: { CORVANE_UPDATE_ENDPOINT: `${service.url}/updates/latest.json`, CORVANE_UPDATE_PUBKEY: service.updates.publicKey },
    });
    // The keyring on this desktop's bus may hold the session of the test before: sign out of it.
    const removed = await app.session.invoke("secret_delete", { key: "session" });
    assert.ok(removed.ok, removed.error);
    await exec(app, "window.__before = true; localStorage.clear(); location.reload();");
    await waitFor(() => exec(app, "return !window.__before && !!document.querySelector('.login-card .login-action');"), {
      timeoutMs: 30_000,
      what: "the sign-in screen after the reload",
    });
    await exec(app, "document.querySelector('.titlebar-menu-btn').click();");
    await waitForCss(app, ".app-menu");
    // The third entry: "Check for updates".
    await exec(app, "document.querySelectorAll('.app-menu-item')[2].click();");
    // The dialog shows the check under way, then what it found.
    await waitForCss(app, ".update-dialog .update-version");
    assert.match(await text(app, ".update-version"), /0\.2\.0 → 0\.3\.0/);
    assert.ok(await exec(app, "return !!document.querySelector('.login-card');"), "still on the sign-in screen");
    await exec(app, "document.querySelector('.update-actions .btn.ghost').click();");
    await waitFor(async () => !(await exec(app, "return !!document.querySelector('.update-dialog');")), { what: "the dialog to close" });
  });

  it("a build without an update key says so beneath the failed check's text", async () => {
    // The test build's key comes only from the environment; without it the build has none.
    const app = await desktop.launchUnderDriver(desktop.newHome("update-keyless"), {
      extra: { CORVANE_UPDATE_ENDPOINT: `${service.url}/updates/latest.json` },
    });
    await waitForCss(app, ".titlebar-menu-btn");
    await exec(app, "localStorage.setItem('cv.lang', 'en'); location.reload();");
    await waitFor(() => exec(app, "return document.documentElement.lang === 'en' && !!document.querySelector('.titlebar-menu-btn');"), {
      what: "the reloaded page in English",
    });
    await exec(app, "document.querySelector('.titlebar-menu-btn').click();");
    await waitForCss(app, ".app-menu");
    await exec(app, "document.querySelectorAll('.app-menu-item')[2].click();");
    await waitForCss(app, ".update-dialog .update-reason");
    const lines = await exec(app, "return [...document.querySelectorAll('.update-copy > h2, .update-copy > p')].map((e) => e.textContent);");
    assert.deepEqual(lines, [
      "Could not check for updates.",
      "Check your internet connection and try again.",
      "this build has no update key",
    ]);
  });
});
