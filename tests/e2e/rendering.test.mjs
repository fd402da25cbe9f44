// Where GL is rasterized on the CPU (no GPU render node, as on this Xvfb), the view starts with
// hardware acceleration off, and its page runs with it. Launched directly: under WebDriver the
// view keeps WebKit's default, since screenshots need compositing there.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { waitForWindow } from "./x11.mjs";
import { waitFor, isAlive, webProcessOf } from "./process-utils.mjs";

const hasRenderNode = existsSync("/dev/dri") && readdirSync("/dev/dri").some((n) => n.startsWith("renderD"));

let desktop;
before(async () => {
  desktop = await startDesktop({ label: "rendering" });
});
after(async () => {
  await desktop?.stop();
});

const CASES = [
  { what: "no GPU render node", extra: {}, skip: hasRenderNode && "this machine has a GPU render node" },
  { what: "software GL asked for", extra: { LIBGL_ALWAYS_SOFTWARE: "1" } },
];

for (const c of CASES) {
  it(`${c.what}: hardware acceleration off before the first load, and the page's process stays`, { skip: c.skip }, async () => {
    const home = desktop.newHome("rendering");
    const app = desktop.launch(home, { extra: { CORVANE_REPORT_RENDERING: "1", ...c.extra } });
    try {
      await waitForWindow(desktop.xvfb.display, APP_TITLE);
      assert.match(app.stderr(), /^rendering: hardware acceleration off \(GL renderer: .+\)$/m);
      const web = await waitFor(() => webProcessOf(app.pid), { timeoutMs: 60_000, what: "the page's web process" });
      // Switching acceleration after the first load made the web process exit. The page's
      // web storage on disk is the sign that the load is long done: the page writes it from a
      // timer its start-up sets, so by then an exit after the load would have happened.
      await waitFor(() => existsSync(join(home.appDataDir, "localstorage", "corvane_localhost_0.localstorage")), {
        timeoutMs: 60_000,
        what: "the page's own stored data",
      });
      assert.ok(isAlive(web), `the web process is still there: ${app.stderr()}`);
      assert.equal(webProcessOf(app.pid), web);
    } finally {
      await app.stop();
    }
  });
}
