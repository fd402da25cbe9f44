// When the page's web process dies: the page is loaded again once, not again if the new one
// dies right away, and a window without a live page closes when asked, even though the dead
// page had a close listener.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { requestClose, waitForWindow } from "./x11.mjs";
import { waitFor, sleep, isAlive, webProcessOf } from "./process-utils.mjs";

let desktop;
before(async () => {
  desktop = await startDesktop({ label: "web-process" });
});
after(async () => {
  await desktop?.stop();
});

it("a killed page is loaded again; killed again at once it stays down, and closing then ends the app", async () => {
  const app = await desktop.launchUnderDriver(desktop.newHome("web-process"));
  const windowId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
  const pid = app.appPid();
  // The page takes over the close request, as the interface does for close to tray.
  const listening = await app.session.invoke("plugin:event|listen", { event: "window://close-requested", handler: 7 });
  assert.deepEqual(listening, { ok: true, value: 7 });

  const first = webProcessOf(pid);
  assert.ok(first, "the page has a web process");
  process.kill(first, "SIGKILL");
  const second = await waitFor(() => {
    const p = webProcessOf(pid);
    return p && p !== first ? p : null;
  }, { timeoutMs: 60_000, what: "the page to be loaded again in a new web process" });
  assert.ok(isAlive(pid), `the app keeps running: ${app.stderr()}`);

  // Within five seconds of that reload, but once the new process is up (WebKit itself ends
  // the app when a web process dies before it has even reported its pid): no third try.
  await sleep(1_000);
  process.kill(second, "SIGKILL");
  // A reload would start a new process at once.
  await sleep(1_500);
  assert.equal(webProcessOf(pid), null, "not loaded again");
  assert.ok(isAlive(pid), `the app keeps running: ${app.stderr()}`);

  // Nobody listens any more: the window's close goes ahead.
  await requestClose(desktop.xvfb.display, windowId);
  assert.equal(await app.waitForExit(), 0, app.stderr());
});
