// One running copy per user, wherever the lock can live: a runtime folder that is not private
// to the user (or where the lock cannot be made) is passed over for the app's own folder under
// TMPDIR; the socket later launches talk to is gone once the app has ended.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, chownSync, existsSync, mkdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startDesktop, APP_TITLE, APP_ID } from "./app-session.mjs";
import { findWindows, waitForWindow } from "./x11.mjs";
import { exitWithin, isAlive, quitGraceMs } from "./process-utils.mjs";

const NOBODY = 65534;
const uid = process.getuid();

let desktop;
before(async () => {
  desktop = await startDesktop({ label: "single-instance" });
});
after(async () => {
  await desktop?.stop();
});

// Each case turns the home's runtime folder into something unusable; returns the value for
// XDG_RUNTIME_DIR.
const CASES = [
  { what: "open to others (mode 0755)", make: (dir) => chmodSync(dir, 0o755) },
  { what: "owned by another user", make: (dir) => chownSync(dir, NOBODY, NOBODY), skip: uid !== 0 && "needs root" },
  { what: "a regular file", make: (dir) => writeFileSync(`${dir}.file`, ""), path: (dir) => `${dir}.file` },
  { what: "missing", path: (dir) => join(dir, "missing") },
  { what: "a link to a private folder", make: (dir) => symlinkSync(dir, `${dir}.link`), path: (dir) => `${dir}.link` },
  // Private, but the lock's name is taken by a folder.
  { what: "private, but the lock cannot be created there", make: (dir) => mkdirSync(join(dir, `${APP_ID}.lock`)) },
];

for (const c of CASES) {
  it(`runtime folder ${c.what}: a second launch reveals the first through the private folder`, { skip: c.skip }, async () => {
    const home = desktop.newHome("runtime");
    c.make?.(home.runtime);
    const tmp = join(home.root, "tmp");
    mkdirSync(tmp);
    const env = { XDG_RUNTIME_DIR: c.path ? c.path(home.runtime) : home.runtime, TMPDIR: tmp };
    const fallbackSocket = join(tmp, `${APP_ID}-${uid}`, `${APP_ID}.sock`);

    const first = desktop.launch(home, { extra: env });
    await waitForWindow(desktop.xvfb.display, APP_TITLE);
    assert.ok(existsSync(fallbackSocket), `the socket is in the private folder: ${first.stderr()}`);
    assert.ok(!existsSync(join(home.runtime, `${APP_ID}.sock`)), "and not in the unusable runtime folder");

    const second = desktop.launch(home, { extra: env });
    assert.deepEqual(await exitWithin(second.child, quitGraceMs), { code: 0, signal: null }, second.stderr());
    assert.ok(isAlive(first.pid), "the first copy keeps running");
    assert.equal((await findWindows(desktop.xvfb.display, APP_TITLE)).length, 1, "one window");

    await first.stop();
    assert.equal(first.child.exitCode, 0, first.stderr());
    assert.ok(!existsSync(fallbackSocket), "the socket goes with the app");
  });
}

it("with a private runtime folder the socket lives there and goes with the app", async () => {
  const home = desktop.newHome("runtime-ok");
  const socket = join(home.runtime, `${APP_ID}.sock`);
  const app = desktop.launch(home);
  await waitForWindow(desktop.xvfb.display, APP_TITLE);
  assert.ok(existsSync(socket));
  await app.stop();
  assert.equal(app.child.exitCode, 0, app.stderr());
  assert.ok(!existsSync(socket), "the socket is removed on exit");
});

// The window shows before the icons and the tray are set up; a request in between must still
// be a polite quit, not the default end by the signal. Several launches, since the gap is short.
it("a termination request as soon as the window shows ends the app with status 0", async () => {
  for (let i = 0; i < 8; i++) {
    const home = desktop.newHome(`early-quit-${i}`);
    const app = desktop.launch(home);
    await waitForWindow(desktop.xvfb.display, APP_TITLE, { intervalMs: 10 });
    app.child.kill("SIGTERM");
    assert.deepEqual(await exitWithin(app.child, quitGraceMs), { code: 0, signal: null }, `launch ${i}: ${app.stderr()}`);
  }
});
