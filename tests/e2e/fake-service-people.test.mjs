// The stand-in service as a person uses it: the approval page and the default answer.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { startFakeService } from "../fake-service/index.js";

let service;
let auto;
before(async () => {
  service = await startFakeService({ port: 0 });
  auto = await startFakeService({ port: 0, autoApprove: true });
});
after(async () => {
  await service?.close();
  await auto?.close();
});

const b64 = (bytes) => bytes.toString("base64url");
async function startSignIn(base) {
  const verifier = b64(randomBytes(48));
  const codeChallenge = b64(createHash("sha256").update(verifier).digest());
  const start = await fetch(base + "/api/desktop/start", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ deviceName: "t", os: "Desktop", appVersion: "0", codeChallenge }),
  }).then((r) => r.json());
  const poll = () =>
    fetch(base + "/api/desktop/token", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ userCode: start.user_code, verifier }),
    }).then((r) => r.status);
  return { start, poll };
}

it("the verification page shows the code; its Approve button approves it, Deny denies", async () => {
  for (const [button, status] of [["approve", 200], ["deny", 403]]) {
    const { start, poll } = await startSignIn(service.url);
    const page = await fetch(start.verification_url).then((r) => r.text());
    assert.match(page, new RegExp(start.user_code));
    assert.match(page, /action="\/device\/approve"/);
    assert.equal(await poll(), 428);
    const answer = await fetch(service.url + "/device/" + button, {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: "code=" + encodeURIComponent(start.user_code),
    }).then((r) => r.text());
    assert.match(answer, button === "approve" ? /Approved/ : /Denied/);
    assert.equal(await poll(), status);
  }
});

it("--auto-approve approves every code; an empty queue answers in Markdown quoting the question", async () => {
  const { poll } = await startSignIn(auto.url);
  assert.equal(await poll(), 200);
  const session = auto.control.seedSession();
  const body = await fetch(auto.url + "/v1/chat/completions", {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + session.accessToken },
    body: JSON.stringify({ model: "m", messages: [{ role: "system", content: "s" }, { role: "user", content: "Why <b>?" }] }),
  }).then((r) => r.json());
  const content = body.choices[0].message.content;
  assert.match(content, /^## /m);
  assert.match(content, /^> Why <b>\?$/m);
  assert.match(content, /^- /m);
  assert.match(content, /^```js$/m);
});

it("under a path prefix the page's buttons post beneath it", async () => {
  const mounted = await startFakeService({ port: 0, prefix: "/pfx/" });
  try {
    const { start } = await startSignIn(mounted.url);
    assert.ok(start.verification_url.startsWith(mounted.url + "/device?code="));
    const page = await fetch(start.verification_url).then((r) => r.text());
    assert.match(page, /action="\/pfx\/device\/approve"/);
  } finally {
    await mounted.close();
  }
});
