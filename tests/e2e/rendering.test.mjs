// Where GL is rasterized on the CPU (no GPU render node, as on this Xvfb), the view starts with
// hardware acceleration off, and the page runs with it.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { startDesktop } from "./app-session.mjs";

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
  it(`${c.what}: hardware acceleration off before the first load, and the page works`, { skip: c.skip }, async () => {
    const app = await desktop.launchUnderDriver(desktop.newHome("rendering"), {
      extra: { CORVANE_REPORT_RENDERING: "1", ...c.extra },
    });
    assert.match(app.stderr(), /^rendering: hardware acceleration off \(GL renderer: .+\)$/m);
    const r = await app.session.invoke("app_data_dir", {});
    assert.equal(r.ok, true, r.error);
    assert.equal(app.exitStatus(), null, "the app keeps running");
  });
}
