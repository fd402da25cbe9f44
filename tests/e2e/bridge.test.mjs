// The page talks to the host through window.__CORVANE_HOST__: commands, permission checks,
// events, and the page itself as the host serves it.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startDesktop, APP_BIN, REPO_ROOT } from "./app-session.mjs";
import { waitForBridge } from "./webdriver-client.mjs";

let desktop;
let home;
let app; // { session, ... }

before(async () => {
  desktop = await startDesktop({ label: "bridge" });
  home = desktop.newHome("bridge");
  app = await desktop.launchUnderDriver(home);
});
after(async () => {
  await desktop?.stop();
});

describe("host commands from the page", () => {
  it("app_data_dir answers the app's data folder", async () => {
    const r = await app.session.invoke("app_data_dir", {});
    assert.equal(r.ok, true, `rejected: ${r.error}`);
    assert.equal(typeof r.value, "string");
    assert.ok(r.value.endsWith("com.corvane.studio"), r.value);
    assert.equal(r.value.replace(/\/$/, ""), home.appDataDir, "under this run's XDG_DATA_HOME");
  });

  it("fs_read hands the file's text back and an argument error back as a rejection", async () => {
    const file = join(home.root, "note.txt");
    const text = "baris satu\nline two ✓ \"quoted\" \\ back\u0000slash\n";
    writeFileSync(file, text);
    assert.deepEqual(await app.session.invoke("fs_read", { path: file }), { ok: true, value: text });
    const bad = await app.session.invoke("fs_read", {});
    assert.equal(bad.ok, false);
    assert.equal(typeof bad.error, "string", "the rejection is the error text itself");
    assert.notEqual(bad.error, "");
  });

  it("an unknown command is rejected with its name", async () => {
    assert.deepEqual(await app.session.invoke("nope", {}), { ok: false, error: "Command nope not found" });
  });

  it("many calls in flight each get their own reply", async () => {
    const results = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const host = window.__CORVANE_HOST__;
       const calls = [];
       for (let i = 0; i < 50; i++) {
         calls.push(host.invoke(i % 2 ? "app_data_dir" : "nope" + i, {}).then((v) => ["ok", v], (e) => ["err", e]));
       }
       Promise.all(calls).then(done);`,
    );
    results.forEach(([kind, value], i) => {
      if (i % 2) assert.deepEqual([kind, value], ["ok", home.appDataDir]);
      else assert.deepEqual([kind, value], ["err", `Command nope${i} not found`]);
    });
  });
});

// Calls a host command from the page and hands back what the page got, through JSON.stringify
// so that every code unit (a lone surrogate, U+2028, NUL) survives the trip to this process.
async function invokeExact(cmd, args) {
  const text = await app.session.executeAsync(
    `const [cmd, args, done] = arguments;
     window.__CORVANE_HOST__.invoke(cmd, args).then(
       (value) => done(JSON.stringify({ ok: true, value })),
       (error) => done(JSON.stringify({ ok: false, error })));`,
    [cmd, args],
    120_000,
  );
  return JSON.parse(text);
}

describe("replies as the page reads them", () => {
  // Bytes that test every escape and repair on the way: quotes, backslashes, controls, a script
  // end tag, line separators, non-ASCII, and invalid UTF-8 (each bad stretch one U+FFFD).
  const tricky = Buffer.concat([
    Buffer.from('q"\\ </script> \u0000\u0001\u001f\u007f \t\r\n é✓😀 \u2028|\u2029 '),
    Buffer.from([0x61, 0xff, 0x62, 0x20, 0xed, 0xa0, 0x80, 0x20, 0xe2, 0x82, 0x41, 0x20, 0xf0, 0x9f, 0x98]),
  ]);
  const decoded = new TextDecoder().decode(tricky);

  it("string, record and list results decode to exactly the text the host had", async () => {
    const dir = join(home.root, "tricky");
    mkdirSync(dir, { recursive: true });
    const file = join(dir, "tricky.txt");
    writeFileSync(file, tricky);
    writeFileSync(Buffer.concat([Buffer.from(dir + "/name-"), Buffer.from([0xff]), Buffer.from("\u2028.txt")]), "");
    // Long replies travel another way than short ones: over 64 KiB of the same bytes.
    const long = Buffer.concat(Array(1500).fill(tricky));
    writeFileSync(join(dir, "long.txt"), long);
    const longDecoded = new TextDecoder().decode(long);
    const cases = [
      ["fs_read", { path: file }, (v) => v, decoded],
      ["fs_read", { path: join(dir, "long.txt") }, (v) => v, longDecoded],
      ["shell_run", { command: "cat tricky.txt", cwd: dir }, (v) => [v.exit_code, v.stdout, v.stderr], [0, decoded, ""]],
      ["fs_list", { path: dir }, (v) => v.map((e) => e.name).sort(), ["long.txt", "name-\ufffd\u2028.txt", "tricky.txt"]],
    ];
    for (const [cmd, args, pick, expected] of cases) {
      const r = await invokeExact(cmd, args);
      assert.equal(r.ok, true, `${cmd}: ${r.error}`);
      assert.deepEqual(pick(r.value), expected, cmd);
    }
  });

  it("an error text and a lone surrogate in a path come back as the host wrote them", async () => {
    const missing = join(home.root, "no such \u2028 \"file\" \\ </script>");
    const r = await invokeExact("fs_read", { path: missing });
    assert.equal(r.ok, false);
    assert.match(r.error, /\(os error 2\)$/);
    assert.deepEqual(await invokeExact("fs_read", { path: join(home.root, "x\ud800y") }), {
      ok: false,
      error: "invalid args payload: the message is not valid JSON",
    });
  });

  it("a payload with a __proto__ key reaches a listener as an own key, not as a prototype", async () => {
    const facts = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const host = window.__CORVANE_HOST__;
       const got = [];
       host.listen("cv-e2e://proto", (e) => got.push(e.payload)).then(async (unlisten) => {
         await host.invoke("plugin:event|emit", { event: "cv-e2e://proto",
                                                  payload: JSON.parse('{"__proto__":{"polluted":1},"k":"v"}') });
         for (const end = Date.now() + 20_000; got.length < 1 && Date.now() < end; ) await new Promise((r) => setTimeout(r, 20));
         await unlisten();
         const p = got[0];
         done(p && { keys: Object.keys(p), plainPrototype: Object.getPrototypeOf(p) === Object.prototype,
                     polluted: p.polluted === 1, json: JSON.stringify(p) });
       }, (e) => done({ listenFailed: String(e) }));`,
    );
    assert.deepEqual(facts, {
      keys: ["__proto__", "k"],
      plainPrototype: true,
      polluted: false,
      json: '{"__proto__":{"polluted":1},"k":"v"}',
    });
  });
});

describe("long and hostile calls", () => {
  it("the commands' own limits still answer; what the bridge cannot take is refused and answered", async () => {
    const file = join(home.root, "long.txt");
    const answers = await app.session.executeAsync(
      `const [path, done] = arguments;
       const host = window.__CORVANE_HOST__;
       const settle = (p) => p.then((v) => ["ok", v], (e) => ["err", e]);
       const deep = JSON.parse("[".repeat(1000) + "]".repeat(1000));
       // What a script could post past invoke(): 100,000 levels, which the page's own JSON
       // writer would refuse to write, and 17 MiB, which invoke() refuses before posting.
       // Their answers go to a nonce nobody listens for.
       const channel = window.webkit.messageHandlers.cv;
       for (const cmd of ["fs_write", "plugin:event|emit"]) {
         channel.postMessage('{"nonce":"other","kind":"invoke","id":1,"cmd":"' + cmd + '","args":' +
                             "[".repeat(100000) + "]".repeat(100000) + "}");
       }
       channel.postMessage('{"nonce":"other","kind":"invoke","id":2,"cmd":"fs_write","args":{"path":' +
                           JSON.stringify(path) + ',"content":"' + "a".repeat(17 * 1024 * 1024) + '"}}');
       Promise.all([
         settle(host.invoke("fs_write", { path, content: "a".repeat(2 * 1024 * 1024 + 1) })),
         settle(host.invoke("fs_write", { path, content: "\\n".repeat(2 * 1024 * 1024 + 1) })),
         settle(host.invoke("fs_write", { path, content: "a".repeat(17 * 1024 * 1024) })),
         settle(host.invoke("fs_write", { path, content: deep })),
         settle(host.invoke("plugin:event|emit", { event: "cv-e2e://deep", payload: deep })),
         settle(host.invoke("app_data_dir", {})),
       ]).then(done, (e) => done(String(e)));`,
      [file],
      120_000,
    );
    assert.deepEqual(answers, [
      ["err", "Isi file melebihi 2 MB."],
      ["err", "Isi file melebihi 2 MB."],
      ["err", "invalid args payload: the message is larger than 16 MiB"],
      ["err", "invalid args payload: the arguments nest deeper than 256 levels"],
      ["err", "invalid args payload: the arguments nest deeper than 256 levels"],
      ["ok", home.appDataDir],
    ]);
    assert.equal(existsSync(file), false);
  });

  it("a long call and the short ones after it are taken in the order they were sent", async () => {
    const file = join(home.root, "order.txt");
    const seen = await app.session.executeAsync(
      `const [path, done] = arguments;
       const host = window.__CORVANE_HOST__;
       const content = "0123456789abcdef".repeat(96 * 1024); // 1.5 MiB
       const got = [];
       host.listen("cv-e2e://order", (e) => got.push(typeof e.payload === "string" ? e.payload.length : e.payload))
         .then(async (unlisten) => {
           // Sent back to back: nothing waits for an answer before the next call goes out.
           const calls = [
             host.invoke("fs_write", { path, content }),
             host.invoke("fs_read", { path, maxBytes: 2 * 1024 * 1024 }),
             host.invoke("plugin:event|emit", { event: "cv-e2e://order", payload: content }),
             host.invoke("plugin:event|emit", { event: "cv-e2e://order", payload: 2 }),
           ];
           const [written, read] = await Promise.all(calls);
           for (const end = Date.now() + 20_000; got.length < 2 && Date.now() < end; ) await new Promise((r) => setTimeout(r, 20));
           await unlisten();
           done({ bytes: written.bytes, same: read === content, events: got });
         }, (e) => done(String(e)));`,
      [file],
      120_000,
    );
    assert.deepEqual(seen, { bytes: 1536 * 1024, same: true, events: [1536 * 1024, 2] });
  });
});

describe("permission set for host-service commands", () => {
  it("refuses every window-state command and window setters outside the grant", async () => {
    for (const cmd of [
      "plugin:window-state|save_window_state",
      "plugin:window-state|restore_state",
      "plugin:window-state|filename",
      "plugin:window|set_title",
      "plugin:window|set_size",
      "plugin:window|set_position",
      "plugin:window|center",
      "plugin:window|set_fullscreen",
      "plugin:window|set_decorations",
      "plugin:webview|create_webview",
    ]) {
      assert.deepEqual(await app.session.invoke(cmd, {}), { ok: false, error: `Command ${cmd} not allowed` }, cmd);
    }
    // And none of them changed anything.
    assert.deepEqual(await app.session.invoke("plugin:window|title", {}), { ok: true, value: "Corvane Studio" });
  });

  it("answers granted queries", async () => {
    assert.deepEqual(await app.session.invoke("plugin:app|name", {}), { ok: true, value: "Corvane Studio" });
    assert.deepEqual(await app.session.invoke("plugin:app|version", {}), { ok: true, value: "0.2.0" });
    assert.deepEqual(await app.session.invoke("plugin:window|is_maximized", {}), { ok: true, value: false });
    assert.deepEqual(await app.session.invoke("plugin:window|is_decorated", {}), { ok: true, value: false });
  });
});

describe("events", () => {
  it("a listener gets what is emitted, and stops getting it after unlisten", async () => {
    const seen = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const host = window.__CORVANE_HOST__;
       const got = [];
       host.listen("cv-e2e://ping", (e) => got.push(e)).then(async (unlisten) => {
         await host.invoke("plugin:event|emit", { event: "cv-e2e://ping", payload: { n: 1, s: "é" } });
         // An emit's delivery may trail its reply; wait for it, bounded.
         for (const end = Date.now() + 20_000; got.length < 1 && Date.now() < end; ) await new Promise((r) => setTimeout(r, 20));
         await unlisten();
         await host.invoke("plugin:event|emit", { event: "cv-e2e://ping", payload: { n: 2 } });
         await new Promise((r) => setTimeout(r, 300));
         done(got);
       }, (e) => done({ listenFailed: e }));`,
    );
    assert.deepEqual(seen, [{ event: "cv-e2e://ping", payload: { n: 1, s: "é" } }]);
  });
});

describe("the page as served", () => {
  it("is the app's page at corvane://localhost/ with the bridge in place", async () => {
    assert.equal(await app.session.url(), "corvane://localhost/");
    assert.equal(await app.session.title(), "Corvane Studio");
    const facts = await app.session.execute(
      `const h = window.__CORVANE_HOST__;
       return { isDesktop: h.isDesktop, platform: h.platform, frozen: Object.isFrozen(h),
                root: !!document.getElementById("root"),
                theme: document.querySelector('meta[name="theme-color"]')?.content };`,
    );
    assert.deepEqual(facts, { isDesktop: true, platform: "linux", frozen: true, root: true, theme: "#0b0b0c" });
  });

  it("serves the build's files byte for byte", async (t) => {
    const dist = join(REPO_ROOT, "desktop", "web", "dist");
    if (!existsSync(join(dist, "index.html"))) return t.skip("no front-end build output to compare with");
    const served = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const urls = ["/index.html", ...[...document.querySelectorAll("script[src], link[rel=stylesheet]")]
         .map((e) => new URL(e.src || e.href).pathname)];
       Promise.all(urls.map(async (u) => {
         const res = await fetch(u);
         const blob = await res.blob();
         const bytes = new Uint8Array(await blob.arrayBuffer());
         const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
         return { path: u, status: res.status, length: bytes.length, type: res.headers.get("content-type"),
                  sha256: [...digest].map((b) => b.toString(16).padStart(2, "0")).join("") };
       })).then(done, (e) => done(String(e)));`,
    );
    assert.ok(Array.isArray(served), `fetching failed: ${served}`);
    // The page names its files by content hash: a rebuilt front end with a different page
    // than the one embedded only means the binary has not been rebuilt since.
    const localPage = readFileSync(join(dist, "index.html"));
    const pageDiffers = served[0].sha256 !== createHash("sha256").update(localPage).digest("hex");
    if (pageDiffers && statSync(join(dist, "index.html")).mtimeMs > statSync(APP_BIN).mtimeMs) {
      return t.skip("the front-end build changed after the app binary was built");
    }
    assert.ok(served.some((f) => f.path.endsWith(".js")), "the page has its script bundle");
    for (const f of served) {
      const local = readFileSync(join(dist, f.path));
      assert.equal(f.status, 200, f.path);
      const ext = f.path.slice(f.path.lastIndexOf("."));
      assert.equal(f.type, { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" }[ext], `${f.path} type`);
      assert.equal(f.length, local.length, `${f.path} length`);
      assert.equal(f.sha256, createHash("sha256").update(local).digest("hex"), `${f.path} content`);
    }
    // What the engine made of the answers: an HTML document, a stylesheet it parsed.
    const kinds = await app.session.execute(
      `return { doc: document.contentType,
                css: [...document.styleSheets].filter((s) => s.href).map((s) => s.cssRules.length > 0) };`,
    );
    assert.equal(kinds.doc, "text/html");
    assert.ok(kinds.css.every(Boolean), "every linked stylesheet was parsed as CSS");
  });

  it("answers an unknown path with the page itself", async () => {
    await app.session.navigate("corvane://localhost/no/such/route");
    try {
      await waitForBridge(app.session);
      assert.equal(await app.session.title(), "Corvane Studio");
      assert.equal(await app.session.execute("return !!document.getElementById('root');"), true);
      const r = await app.session.invoke("app_data_dir", {});
      assert.equal(r.ok, true, "the bridge works on that page as well");
    } finally {
      await app.session.navigate("corvane://localhost/");
      await waitForBridge(app.session);
    }
  });
});
