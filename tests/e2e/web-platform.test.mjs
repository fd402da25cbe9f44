// What the interface needs of the web platform inside the app's own origin: a secure
// context (Web Crypto, the clipboard) and cross-origin fetch of the model service with a
// streamed body, from corvane://localhost.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDesktop } from "./app-session.mjs";
import { startFakeService } from "../fake-service/index.js";

let desktop;
let app;
let service;

before(async () => {
  service = await startFakeService({ port: 0 });
  desktop = await startDesktop({ label: "web-platform" });
  app = await desktop.launchUnderDriver(desktop.newHome("web-platform"));
});
after(async () => {
  await desktop?.stop();
  await service?.close();
});

describe("the page's web platform", () => {
  it("is a secure context with Web Crypto and the clipboard", async () => {
    const facts = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bytes = new TextEncoder().encode("abc");
       crypto.subtle.digest("SHA-256", bytes).then((d) => done({
         secure: window.isSecureContext,
         origin: location.origin,
         digest: Array.from(new Uint8Array(d)).map((b) => b.toString(16).padStart(2, "0")).join(""),
         clipboard: typeof (navigator.clipboard && navigator.clipboard.writeText),
         uuid: typeof crypto.randomUUID === "function",
       }), (e) => done({ error: String(e) }));`,
    );
    assert.equal(facts.secure, true);
    assert.equal(facts.digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    assert.equal(facts.clipboard, "function");
    assert.equal(facts.uuid, true);
  });

  it("fetches the model service across origins, reading a streamed body piece by piece", async () => {
    const session = service.control.seedSession();
    service.control.enqueue("chat", { content: "Halo dari layanan", chunks: ["Halo ", "dari ", "layanan"], delayMs: 50 });
    const result = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       (async () => {
         const res = await fetch(${JSON.stringify(service.url)} + "/v1/chat/completions", {
           method: "POST",
           headers: { "Content-Type": "application/json", Authorization: "Bearer " + ${JSON.stringify(session.accessToken)} },
           body: JSON.stringify({ model: "m", stream: true, messages: [{ role: "user", content: "hai" }] }),
         });
         const reader = res.body.getReader();
         const decoder = new TextDecoder();
         let text = "", reads = 0;
         for (;;) {
           const { value, done: end } = await reader.read();
           if (end) break;
           reads += 1;
           text += decoder.decode(value, { stream: true });
         }
         return { status: res.status, reads, text };
       })().then(done, (e) => done({ error: String(e) }));`,
    );
    assert.equal(result.error, undefined, result.error);
    assert.equal(result.status, 200);
    assert.ok(result.reads > 1, `the body arrived in ${result.reads} read(s)`);
    assert.match(result.text, /data: \[DONE\]/);
    const origin = service.control.log("/v1/chat/completions").at(-1).headers.origin;
    assert.equal(origin, "corvane://localhost");
  });

  it("sees a failed service answer's status across origins", async () => {
    const status = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       fetch(${JSON.stringify(service.url)} + "/api/desktop/me", { headers: { Authorization: "Bearer nope" } })
         .then((r) => done(r.status), (e) => done(String(e)));`,
    );
    assert.equal(status, 401);
  });
});
