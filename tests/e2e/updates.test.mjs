// The updater on the real executable against the fake service: the feed check, the signed
// download with its progress events, the refusals that leave the executable untouched, a
// stalled feed, and the relaunch into the installed build.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, chmodSync, readFileSync, readdirSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { startDesktop, APP_BIN } from "./app-session.mjs";
import { pidRunning, waitFor, stopPid } from "./process-utils.mjs";
import { startFakeService } from "../fake-service/index.js";

const NEXT_BIN = join(dirname(APP_BIN), "corvane-studio-next");
const nextBuild = readFileSync(NEXT_BIN);

let desktop;
let service;
let home;
let exe; // the copy of the executable that updates replace
let app;

// Listens first, then asks for the download; resolves the call's outcome and every event.
function downloadAndInstall(session, rid) {
  return session.executeAsync(
    `const [rid, done] = arguments;
     const host = window.__CORVANE_HOST__;
     const events = [];
     host.listen("cv://update-progress", (e) => events.push(e.payload)).then((unlisten) =>
       host.invoke("plugin:updater|download_and_install", { rid }).then(
         () => { unlisten(); done({ ok: true, events }); },
         (error) => { unlisten(); done({ ok: false, error, events }); }));`,
    [rid],
    60_000,
  );
}

before(async () => {
  service = await startFakeService({ port: 0 });
  desktop = await startDesktop({ label: "updates" });
  home = desktop.newHome("updates");
  exe = join(home.bin, "corvane-studio");
  copyFileSync(APP_BIN, exe);
  chmodSync(exe, 0o750);
  app = await desktop.launchUnderDriver(home, {
    bin: exe,
    extra: {
      CORVANE_UPDATE_ENDPOINT: `${service.url}/updates/latest.json`,
      CORVANE_UPDATE_PUBKEY: service.updates.publicKey,
    },
  });
});
after(async () => {
  await desktop?.stop();
  await service?.close();
});

describe("updates", () => {
  it("offers nothing when the feed's version is the running one", async () => {
    service.updates.setRelease({ version: "0.2.0", file: nextBuild });
    assert.deepEqual(await app.session.invoke("plugin:updater|check"), { ok: true, value: null });
  });

  it("a failing or stalled feed is a check failure, and a later check works", async () => {
    service.updates.setRelease({ version: "0.3.0", notes: "Lebih cepat", file: nextBuild, scenario: "error500" });
    const broken = await app.session.invoke("plugin:updater|check");
    assert.equal(broken.ok, false);
    assert.match(broken.error, /answered 500/);

    service.updates.setScenario("stalled-feed");
    const stalled = await app.session.invoke("plugin:updater|check");
    assert.equal(stalled.ok, false, "the stalled request ends");
    assert.equal(typeof stalled.error, "string");

    service.updates.setScenario("ok");
    const offer = await app.session.invoke("plugin:updater|check");
    assert.equal(offer.ok, true, offer.error);
    assert.equal(offer.value.version, "0.3.0");
    assert.equal(offer.value.currentVersion, "0.2.0");
    assert.equal(offer.value.body, "Lebih cepat");
  });

  for (const [scenario, error] of [
    ["bad-signature", /signature does not match/],
    ["other-key", /signed with another key/],
    ["tampered", /signature does not match/],
    ["version-mismatch", /not version 0\.3\.0/],
  ]) {
    it(`refuses a download with ${scenario} and leaves the executable as it was`, async () => {
      const before = readFileSync(exe);
      service.updates.setRelease({ version: "0.3.0", file: nextBuild, scenario });
      const offer = await app.session.invoke("plugin:updater|check");
      assert.equal(offer.ok, true, offer.error);
      const result = await downloadAndInstall(app.session, offer.value.rid);
      assert.equal(result.ok, false);
      assert.match(result.error, error);
      assert.ok(readFileSync(exe).equals(before), "the executable is byte for byte the old one");
      assert.deepEqual(readdirSync(home.bin), ["corvane-studio"], "no download or temporary file left");
    });
  }

  it("a stalled download ends as an install error; a second one meanwhile is refused", async () => {
    const before = readFileSync(exe);
    service.updates.setRelease({ version: "0.3.0", file: nextBuild, scenario: "stalled-download" });
    const offer = await app.session.invoke("plugin:updater|check");
    assert.equal(offer.ok, true, offer.error);
    const file = "/updates/files/corvane-studio-0.3.0";
    const requested = service.control.log(file).length;
    const first = downloadAndInstall(app.session, offer.value.rid);
    // The second call goes out only once the first one's request has reached the service: the
    // first call subscribes to progress before it asks, so on a busy machine a second call sent
    // at once can overtake it and become the running download itself.
    await waitFor(() => service.control.log(file).length > requested, { what: "the first download's request" });
    const second = await app.session.invoke("plugin:updater|download_and_install", { rid: offer.value.rid });
    assert.equal(second.ok, false);
    assert.match(second.error, /already being downloaded/);
    const result = await first;
    assert.equal(result.ok, false);
    assert.match(result.error, /download failed/);
    assert.equal(result.events[0].event, "Started");
    assert.ok(!result.events.some((e) => e.event === "Finished"));
    assert.ok(readFileSync(exe).equals(before));
  });

  it("installs the signed newer build with ordered progress, then relaunches into it", async () => {
    // Stored conversations survive the update.
    const threads = JSON.stringify([{ id: "t1", title: "Sebelum pembaruan", messages: [] }]);
    await app.session.execute(`localStorage.setItem("cv.threads.v1", arguments[0]);`, [threads]);
    service.updates.setRelease({ version: "0.3.0", file: nextBuild });
    const offer = await app.session.invoke("plugin:updater|check");
    assert.equal(offer.ok, true, offer.error);
    const result = await downloadAndInstall(app.session, offer.value.rid);
    assert.equal(result.ok, true, result.error);

    const [started, ...rest] = result.events;
    const finished = rest.pop();
    assert.deepEqual(started, { event: "Started", data: { contentLength: nextBuild.length } });
    assert.deepEqual(finished, { event: "Finished", data: {} });
    assert.ok(rest.length > 1 && rest.every((e) => e.event === "Progress"), "one Progress per chunk");
    assert.equal(rest.reduce((sum, e) => sum + e.data.chunkLength, 0), nextBuild.length);

    assert.ok(readFileSync(exe).equals(nextBuild), "the executable on disk is the new build");
    assert.equal(statSync(exe).mode & 0o7777, 0o750, "with the old file's mode");
    assert.deepEqual(readdirSync(home.bin), ["corvane-studio"]);

    // The restart starts the file now under the recorded path.
    const oldPid = app.appPid();
    app.session.invoke("plugin:process|restart").catch(() => {});
    assert.equal(await app.waitForExit(), 0);
    const relaunched = await waitFor(
      () => pidRunning(exe, oldPid),
      { what: "the relaunched process" },
    );
    await stopPid(Number(relaunched));

    const again = await desktop.launchUnderDriver(home, { bin: exe });
    assert.deepEqual(await again.session.invoke("plugin:app|version"), { ok: true, value: "0.3.0" });
    assert.equal(await again.session.execute(`return localStorage.getItem("cv.threads.v1");`), threads);
  });
});

describe("a build without an update key", () => {
  it("fails the check at once with its own text and asks the feed nothing", async () => {
    service.updates.setRelease({ version: "0.3.0", file: nextBuild });
    const feed = () => service.control.log("/updates/latest.json").length;
    const asked = feed();
    // The test build's key comes only from the environment; without it the build has none.
    const keyless = await desktop.launchUnderDriver(desktop.newHome("updates-keyless"), {
      extra: { CORVANE_UPDATE_ENDPOINT: `${service.url}/updates/latest.json` },
    });
    assert.deepEqual(await keyless.session.invoke("plugin:updater|check"), { ok: false, error: "this build has no update key" });
    assert.equal(feed(), asked, "no request reached the feed");
  });
});
