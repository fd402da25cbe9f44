// The updater's Windows install path, through the update driver (the steps the app's update
// service takes, without a window), against the stand-in service's windows-x86_64 feed: the
// running executable is moved aside, the signed new one written under its name and started;
// every refusal leaves the executable byte for byte and starts nothing.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { startFakeService } from "../fake-service/index.js";
import { checkExe, runWine, scratchFolder, sleep, winPath } from "./wine-check.mjs";

const buildDir = path.dirname(checkExe);
const driver = readFileSync(path.join(buildDir, "update-driver.exe"));
const nextDriver = readFileSync(path.join(buildDir, "update-driver-next.exe"));

let service;
before(async () => {
  service = await startFakeService({ port: 0 });
});
after(async () => {
  await service?.close();
});

// The driver installed as the app in a folder whose name holds non-ASCII letters.
function install(t) {
  const scratch = scratchFolder(t);
  const folder = path.join(scratch.posix, "Jürgen €");
  mkdirSync(folder);
  const exe = path.join(folder, "corvane-studio.exe");
  copyFileSync(path.join(buildDir, "update-driver.exe"), exe);
  const log = path.join(scratch.posix, "driver.log");
  return { folder, exe, log };
}

const logLines = (log) => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []);

// The driver writes its line before it ends, whatever happens. Once in CI, `wine` ended
// within 60 ms with status 0, no output and no line, far quicker than the driver can start
// and ask the feed: Wine had not run it. Such a run is made again, once; a driver that ends
// without its line twice still fails the test.
async function runDriver({ exe, log }) {
  const once = () =>
    runWine([exe], {
      env: {
        CORVANE_UPDATE_ENDPOINT: `${service.url}/updates/latest.json`,
        CORVANE_UPDATE_PUBKEY: service.updates.publicKey,
        CV_DRIVER_LOG: winPath(log),
      },
      timeoutMs: 120_000,
    });
  const run = await once();
  const neverStarted = run.code === 0 && !run.stdout && !run.stderr && logLines(log).length === 0;
  if (!neverStarted) return run;
  console.error("# Wine ended before the driver ran; running it again");
  return once();
}

async function waitFor(condition, what, timeoutMs = 120_000) {
  const until = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

describe("the Windows update install", () => {
  test("puts the signed build in place of the running executable and starts it", async (t) => {
    const app = install(t);
    service.updates.setRelease({ version: "0.3.0", target: "windows-x86_64", file: nextDriver });
    const run = await runDriver(app);
    assert.equal(run.code, 0, run.stdout + run.stderr);
    // The restarted process is the new build: it finds nothing newer than itself.
    await waitFor(() => logLines(app.log).length >= 2, "the restarted build's line");
    assert.deepEqual(logLines(app.log), ["installed 0.3.0", "current 0.3.0"]);
    assert.ok(readFileSync(app.exe).equals(nextDriver), "the executable is the offered file");
  });

  // [feed scenario, what prepares the install folder, the refusal's text]
  const refusals = [
    ["bad-signature", null, /signature/i],
    ["other-key", null, /key/i],
    ["tampered", null, /signature/i],
    ["version-mismatch", null, /version/i],
    ["error500", null, /update check failed/],
    // The running file cannot be moved aside: something that is not a file holds the name.
    ["ok", (app) => mkdirSync(path.join(app.folder, "corvane-studio.exe.old", "inside"), { recursive: true }), /./],
  ];
  for (const [scenario, prepare, error] of refusals) {
    test(`a refusal leaves the executable byte for byte (${scenario}${prepare ? ", no room to move aside" : ""})`, async (t) => {
      const app = install(t);
      prepare?.(app);
      service.updates.setRelease({ version: "0.3.0", target: "windows-x86_64", file: nextDriver, scenario });
      const run = await runDriver(app);
      const lines = logLines(app.log);
      assert.equal(run.code, 1, `${run.stdout}${run.stderr}\nlog: ${lines.join(" | ")}`);
      assert.equal(lines.length, 1, lines.join("\n"));
      assert.match(lines[0], /^refused 0\.2\.0: /);
      assert.match(lines[0], error);
      assert.ok(readFileSync(app.exe).equals(driver), "the executable is unchanged");
      const left = readdirSync(app.folder).filter((name) => name !== "corvane-studio.exe" && name !== "corvane-studio.exe.old");
      assert.deepEqual(left, [], "nothing else is left in the install folder");
    });
  }
});
