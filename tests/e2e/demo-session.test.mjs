// The demo's launcher on a desktop without a session bus or a running Secret Service (a bare
// X server): the app's credential store works there, what it saved is still there at the
// next demo, and the app itself starts signed in again. On a desktop whose bus has a Secret
// Service, the launcher leaves the command on that bus.
import { describe, it, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { APP_BIN, REPO_ROOT, appEnv, makeHome, startDesktop } from "./app-session.mjs";
import { run, waitFor } from "./process-utils.mjs";
import { startSessionBus } from "./session-bus.mjs";
import { startKeyring } from "./keyring.mjs";
import { startFakeService } from "../fake-service/index.js";

const INVOKE = join(dirname(APP_BIN), "cv-invoke");
const LAUNCHER = join(REPO_ROOT, "scripts", "demo-session.sh");
const cleanups = [];
after(async () => {
  for (const undo of cleanups.reverse()) await undo();
});

function newHome(label) {
  const home = makeHome(label);
  cleanups.push(() => home.remove());
  return home;
}

// One host command through the dispatcher, as the app's sign-in store calls it.
const invoke = (env, name, args) => run(INVOKE, [name, JSON.stringify(args)], { env });
const throughDemo = (env, state, name, args) =>
  run("sh", [LAUNCHER, state, INVOKE, name, JSON.stringify(args)], { env });

describe("the demo's session", () => {
  // A bare X server has no bus at all; a bus may also be there with gnome-keyring only
  // startable on demand, which then has no unlocked keyring to save into.
  const bareDesktops = [
    ["without a session bus", async () => ({})],
    ["whose bus has no Secret Service running", async () => {
      const bus = await startSessionBus();
      cleanups.push(() => bus.stop());
      return { busAddress: bus.address };
    }],
  ];
  for (const [desktop, makeBus] of bareDesktops) {
    it(`on a desktop ${desktop} keeps the app's sign-in from one demo to the next`, async () => {
      const home = newHome("demo-bare");
      // An empty runtime folder and no display: nothing to reach or autolaunch but the bus given.
      const env = appEnv({ home, ...(await makeBus()) });
      const state = join(home.state, "corvane-studio-demo");
      if (!env.DBUS_SESSION_BUS_ADDRESS) {
        const bare = await invoke(env, "secret_set", { key: "session", value: "outside" });
        assert.notEqual(bare.code, 0, "the credential store has nothing to work with on this desktop");
      }

      const saved = await throughDemo(env, state, "secret_set", { key: "session", value: '{"deviceId":"d1"}' });
      assert.equal(saved.code, 0, saved.stdout + saved.stderr);
      // The next demo: a new bus and a new keyring daemon on the same keyring.
      const read = await throughDemo(env, state, "secret_get", { key: "session" });
      assert.equal(read.code, 0, read.stdout + read.stderr);
      assert.equal(JSON.parse(read.stdout), '{"deviceId":"d1"}');

      assert.equal(statSync(join(state, "keyring")).mode & 0o077, 0, "the keyring folder is the user's alone");
      assert.equal(statSync(join(state, "keyring", "password")).mode & 0o077, 0, "the password file is the user's alone");
    });
  }

  it("on a desktop with a Secret Service keeps the sign-in there and makes no keyring of its own", async () => {
    const home = newHome("demo-desktop");
    const bus = await startSessionBus();
    cleanups.push(() => bus.stop());
    const env = appEnv({ home, busAddress: bus.address });
    await startKeyring(env);
    const state = join(home.state, "corvane-studio-demo");

    const saved = await throughDemo(env, state, "secret_set", { key: "session", value: "on-the-desktop" });
    assert.equal(saved.code, 0, saved.stdout + saved.stderr);
    const read = await invoke(env, "secret_get", { key: "session" });
    assert.equal(read.code, 0, read.stdout + read.stderr);
    assert.equal(JSON.parse(read.stdout), "on-the-desktop");
    assert.equal(existsSync(join(state, "keyring")), false);
  });

  it("the app started through it on a bare X server is still signed in at the next start", async () => {
    const service = await startFakeService({ port: 0 });
    cleanups.push(() => service.close());
    const desktop = await startDesktop({ label: "demo-app" });
    cleanups.push(() => desktop.stop());
    const home = desktop.newHome("demo-app");
    const state = join(home.state, "corvane-studio-demo");
    // The demo's last step, as the driver starts it: the app through the launcher.
    const demoApp = join(home.bin, "corvane-demo");
    writeFileSync(demoApp, `#!/bin/sh\nexec sh "$CV_DEMO_LAUNCHER" "$CV_DEMO_STATE" "$CV_DEMO_APP" "$@"\n`, { mode: 0o755 });
    const extra = { CV_DEMO_LAUNCHER: LAUNCHER, CV_DEMO_STATE: state, CV_DEMO_APP: APP_BIN };
    const page = (app, script, ...args) => app.session.execute(script, args);
    const waitInPage = (app, script, what) => waitFor(() => page(app, script), { timeoutMs: 60_000, intervalMs: 100, what });

    let app = await desktop.launchUnderDriver(home, { bin: demoApp, extra });
    await waitInPage(app, `return document.querySelector(".login-card") !== null;`, "the sign-in screen");
    // Signed in as the sign-in card leaves it: the session in the credential store, the address in web storage.
    const stored = await app.session.invoke("secret_set", { key: "session", value: JSON.stringify(service.control.seedSession()) });
    assert.equal(stored.ok, true, JSON.stringify(stored));
    await page(app, `localStorage.setItem("cv.baseUrl", arguments[0]); location.reload();`, service.url);
    await waitInPage(app, `return document.querySelector(".app .sidebar") !== null;`, "the main screen");
    await page(app, `document.querySelector(".titlebar-menu-btn").click();`);
    await waitInPage(app, `return document.querySelector(".app-menu-item.is-danger") !== null;`, "the app menu");
    // The page goes with the app: the call may get no reply.
    await page(app, `document.querySelector(".app-menu-item.is-danger").click();`).catch(() => {});
    assert.equal(await app.waitForExit(), 0, app.stderr());

    app = await desktop.launchUnderDriver(home, { bin: demoApp, extra });
    await waitInPage(app, `return document.querySelector(".app .sidebar, .login-card") !== null;`, "the first screen after the restart");
    assert.equal(await page(app, `return document.querySelector(".login-card") === null;`), true, "signed in without the sign-in card");
    // Signing out reaches the same store.
    const removed = await app.session.invoke("secret_delete", { key: "session" });
    assert.equal(removed.ok, true, JSON.stringify(removed));
  });
});
