// The stand-in's signed-in devices outlive a restart when it keeps them in a file (the demo
// restarts it with the app), and the demo's fixed port falls back to a free one when taken.
import { it, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startFakeService } from "../fake-service/index.js";
import { REPO_ROOT } from "./app-session.mjs";
import { waitFor } from "./process-utils.mjs";
import { spawn } from "node:child_process";

const scratch = mkdtempSync(join(tmpdir(), "cv-service-sessions-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

const me = (service, accessToken) =>
  fetch(service.url + "/api/desktop/me", { headers: { Authorization: "Bearer " + accessToken } }).then((r) => r.status);
const refresh = (service, session) =>
  fetch(service.url + "/api/desktop/refresh", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ deviceId: session.deviceId, refreshToken: session.refreshToken }),
  }).then(async (r) => ({ status: r.status, json: await r.json() }));

it("a device signed in before a restart is still signed in after it, and the file holds no token", async () => {
  const sessionsFile = join(scratch, "sessions.json");
  let service = await startFakeService({ port: 0, sessionsFile });
  const kept = service.control.seedSession();
  const rotated = service.control.seedSession();
  const renewed = await refresh(service, rotated); // the old refresh token is spent
  assert.equal(renewed.status, 200);
  await service.close();

  const text = readFileSync(sessionsFile, "utf8");
  for (const secret of [kept.accessToken, kept.refreshToken, renewed.json.access_token, renewed.json.refresh_token]) {
    assert.ok(!text.includes(secret), "no token is written in the clear");
  }
  assert.equal(statSync(sessionsFile).mode & 0o077, 0, "only the user can read the file");

  service = await startFakeService({ port: 0, sessionsFile });
  try {
    assert.equal(await me(service, kept.accessToken), 200, "the access token still works");
    assert.equal(await me(service, renewed.json.access_token), 200);
    assert.equal((await refresh(service, rotated)).status, 401, "a spent refresh token stays spent");
    const again = await refresh(service, kept);
    assert.equal(again.status, 200, "the refresh token still works");
    assert.equal(await me(service, again.json.access_token), 200);
    assert.equal(await me(service, kept.accessToken), 401, "refreshing replaced the old access token");
  } finally {
    await service.close();
  }

  // Without the file a restart forgets every device, as before.
  const plain = await startFakeService({ port: 0 });
  const forgotten = plain.control.seedSession();
  await plain.close();
  const fresh = await startFakeService({ port: 0 });
  try {
    assert.equal(await me(fresh, forgotten.accessToken), 401);
  } finally {
    await fresh.close();
  }
});

it("an unreadable sessions file is an empty start, and is replaced at the next sign-in", async () => {
  const sessionsFile = join(scratch, "broken.json");
  writeFileSync(sessionsFile, "{not json");
  const service = await startFakeService({ port: 0, sessionsFile });
  try {
    const session = service.control.seedSession();
    assert.equal(await me(service, session.accessToken), 200);
    assert.equal(JSON.parse(readFileSync(sessionsFile, "utf8")).devices.length, 1);
  } finally {
    await service.close();
  }
});

it("the command line's --or-free-port serves on a free port when the asked one is taken", async () => {
  const blocker = createServer();
  await new Promise((resolve) => blocker.listen(0, "127.0.0.1", resolve));
  const taken = blocker.address().port;
  const runs = [];
  try {
    for (const args of [["--port", String(taken), "--or-free-port"], ["--port", String(taken)]]) {
      const child = spawn(process.execPath, [join(REPO_ROOT, "tests/fake-service"), ...args], { stdio: ["ignore", "pipe", "pipe"] });
      let out = "";
      child.stdout.on("data", (d) => (out += d));
      const ended = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
      runs.push({ child, out: () => out, ended });
    }
    const [fallback, strict] = runs;
    const url = await waitFor(() => fallback.out().match(/^http:\/\/127\.0\.0\.1:(\d+)$/m), {
      timeoutMs: 60_000,
      what: "the stand-in's address",
    });
    assert.notEqual(Number(url[1]), taken);
    assert.equal((await fetch(url[0] + "/api/desktop/me")).status, 401, "it serves there");
    assert.notEqual(await strict.ended, 0, "without the switch a taken port is an error");
  } finally {
    for (const run of runs) run.child.kill("SIGTERM");
    blocker.close();
  }
});
