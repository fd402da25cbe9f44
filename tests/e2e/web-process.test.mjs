// When the page's web process dies: the page is loaded again once, not again if the new one
// dies right away, and a window without a live page closes when asked, even though the dead
// page had a close listener.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { requestClose, waitForWindow } from "./x11.mjs";
import { waitFor, isAlive, webProcessOf } from "./process-utils.mjs";

let desktop;
before(async () => {
  desktop = await startDesktop({ label: "web-process" });
});
after(async () => {
  await desktop?.stop();
});

// The host reloads a page whose process died, but not again when the new one dies within five
// seconds of that reload. When a process appears after a death, the reload came after the
// previous kill, so a span from that kill to the sight of the new process under five seconds
// proves a wrong reload. A longer span can be a machine too slow to kill the page in time:
// that round decides nothing and is tried again.
const QUIET_MS = 5_000;

function initialized(webPid) {
  try {
    return readFileSync(`/proc/${webPid}/maps`, "utf8").includes("libwebkit2gtkinjectedbundle");
  } catch {
    return false;
  }
}

it("a killed page is loaded again; killed again at once it stays down, and closing then ends the app", async (t) => {
  const app = await desktop.launchUnderDriver(desktop.newHome("web-process"));
  const windowId = await waitForWindow(desktop.xvfb.display, APP_TITLE);
  const pid = app.appPid();
  // The page takes over the close request, as the interface does for close to tray.
  const listening = await app.session.invoke("plugin:event|listen", { event: "window://close-requested", handler: 7 });
  assert.deepEqual(listening, { ok: true, value: 7 });

  const killed = new Set();
  const kill = (p) => {
    killed.add(p);
    process.kill(p, "SIGKILL");
    return Date.now();
  };
  const newProcess = () => {
    const p = webProcessOf(pid);
    return p && !killed.has(p) ? p : null;
  };
  let killedAt = kill(webProcessOf(pid) ?? assert.fail("the page has no web process"));
  let current = await waitFor(newProcess, { timeoutMs: 60_000, what: "the page to be loaded again in a new web process" });
  assert.ok(isAlive(pid), `the app keeps running: ${app.stderr()}`);

  for (let round = 1; ; round++) {
    // Once the new process is up (WebKit itself ends the app when a web process dies before
    // it has even reported its pid): it loads WebKit's injected bundle when the app has
    // handed it its start-up parameters. (The driver's session went with the first page.)
    await waitFor(() => initialized(current), { timeoutMs: 60_000, what: "the new web process to start up" });
    const reloadNotBefore = killedAt;
    killedAt = kill(current);
    // A reload starts its process at once. No sign says a wrong one will not come, so the
    // wait is one no machine needs for that.
    const next = await waitFor(async () => newProcess() ?? (Date.now() - killedAt > 10_000 ? "none" : null), {
      timeoutMs: 60_000,
      what: "a new web process or quiet",
    });
    if (next === "none") break;
    const spanMs = Date.now() - reloadNotBefore;
    assert.ok(spanMs >= QUIET_MS, `loaded again although its page died ${spanMs} ms after the last reload`);
    if (round === 3) {
      t.skip(`the machine could not kill the page within ${QUIET_MS} ms of its reload in ${round} rounds`);
      return;
    }
    current = next;
  }
  assert.ok(isAlive(pid), `the app keeps running: ${app.stderr()}`);

  // Nobody listens any more: the window's close goes ahead.
  await requestClose(desktop.xvfb.display, windowId);
  assert.equal(await app.waitForExit(), 0, app.stderr());
});
