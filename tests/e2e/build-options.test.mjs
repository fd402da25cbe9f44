// The WebDriver switch is only in test builds: off unless asked for. The scripts that build
// install the interface's npm packages first, and the build never fetches one.
import { it, after } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { REPO_ROOT } from "./app-session.mjs";
import { run } from "./process-utils.mjs";

const scratch = mkdtempSync(join(tmpdir(), "cv-build-options-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

it("a configuration that does not mention it builds without automation", async () => {
  const dir = join(scratch, "fresh");
  // The option is declared before anything is found, so the command library alone will do.
  const r = await run("cmake", ["-S", REPO_ROOT, "-B", dir, "-DCV_COMMANDS_ONLY=ON"], { timeoutMs: 120_000 });
  assert.equal(r.code, 0, r.stderr);
  assert.match(readFileSync(join(dir, "CMakeCache.txt"), "utf8"), /^CV_TEST_BUILD:BOOL=OFF$/m);
});

// A checkout with only the package scripts and a lock file naming one package; a stand-in npm
// records each install and writes what npm would.
function packageCheckout(name, lockVersion) {
  const root = join(scratch, name);
  const web = join(root, "desktop/web");
  mkdirSync(join(root, "scripts"), { recursive: true });
  mkdirSync(join(root, "bin"), { recursive: true });
  mkdirSync(web, { recursive: true });
  for (const f of ["web-deps.sh", "web-deps-current.mjs"]) copyFileSync(join(REPO_ROOT, "scripts", f), join(root, "scripts", f));
  const lock = (version) => ({ packages: { "": { name: "w" }, "node_modules/vite": { version } } });
  writeFileSync(join(web, "package-lock.json"), JSON.stringify(lock(lockVersion)));
  const installs = join(root, "npm.log");
  writeFileSync(
    join(root, "bin/npm"),
    `#!/bin/sh\necho "$*" >> "${installs}"\nmkdir -p node_modules/vite\n` +
      `printf '%s' '${JSON.stringify({ packages: lock(lockVersion).packages })}' > node_modules/.package-lock.json\n`,
    { mode: 0o755 },
  );
  return {
    web,
    installed: (version) => {
      mkdirSync(join(web, "node_modules/vite"), { recursive: true });
      writeFileSync(join(web, "node_modules/.package-lock.json"), JSON.stringify(lock(version)));
    },
    run: () => run("sh", [join(root, "scripts/web-deps.sh")], { env: { ...process.env, PATH: `${join(root, "bin")}:${process.env.PATH}` } }),
    installs: () => (existsSync(installs) ? readFileSync(installs, "utf8").trim().split("\n") : []),
  };
}

it("the packages are installed with npm ci when missing or not what the lock file says, else left alone", async () => {
  const cases = [
    { name: "missing", prepare: () => {}, installs: 1 },
    { name: "current", prepare: (c) => c.installed("8.4.2"), installs: 0 },
    { name: "other-version", prepare: (c) => c.installed("8.0.0"), installs: 1 },
    { name: "package-gone", prepare: (c) => { c.installed("8.4.2"); rmSync(join(c.web, "node_modules/vite"), { recursive: true }); }, installs: 1 },
  ];
  for (const c of cases) {
    const checkout = packageCheckout(c.name, "8.4.2");
    c.prepare(checkout);
    const r = await checkout.run();
    assert.equal(r.code, 0, `${c.name}: ${r.stderr}`);
    assert.deepEqual(checkout.installs(), c.installs ? ["ci --no-audit --no-fund"] : [], c.name);
    // Once installed, a second run has nothing to do.
    assert.equal((await checkout.run()).code, 0);
    assert.equal(checkout.installs().length, c.installs, `${c.name}: the second run installs nothing`);
  }
});

it("building without the packages stops with the command to run", async () => {
  const empty = join(scratch, "no-packages");
  mkdirSync(empty, { recursive: true });
  const r = await run("cmake", [`-DWEB_DIR=${empty}`, "-P", join(REPO_ROOT, "cmake/WebToolCheck.cmake")]);
  assert.notEqual(r.code, 0);
  assert.match(r.stderr, /node_modules is missing/);
  assert.match(r.stderr, /sh scripts\/web-deps\.sh/);
});

it("no script or build file lets npx fetch a package", () => {
  const files = [
    ...readdirSync(join(REPO_ROOT, "scripts")).map((f) => join("scripts", f)),
    ...readdirSync(join(REPO_ROOT, "bench")).filter((f) => f.endsWith(".mjs")).map((f) => join("bench", f)),
    "CMakeLists.txt",
    "desktop/web/CMakeLists.txt",
  ];
  for (const file of files) {
    const text = readFileSync(join(REPO_ROOT, file), "utf8");
    for (const call of text.match(/\bnpx\b[^\n]*/g) ?? []) {
      assert.match(call, /^npx"?,? *\[?"?--no-install/, `${file}: ${call}`);
    }
  }
});

it("the update key is a build option: a 152-character key is compiled in, anything else stops the configuration", async () => {
  const key = Buffer.from("untrusted comment: minisign public key 0123456789ABCDEF\n" + "R".repeat(56) + "\n").toString("base64");
  assert.equal(key.length, 152);
  const keyed = join(scratch, "keyed");
  const ok = await run("cmake", ["-S", REPO_ROOT, "-B", keyed, "-DCV_COMMANDS_ONLY=ON", `-DCV_UPDATE_PUBLIC_KEY=${key}`], { timeoutMs: 120_000 });
  assert.equal(ok.code, 0, ok.stderr);
  assert.match(readFileSync(join(keyed, "desktop/config/generated/config/update_key.h"), "utf8"), new RegExp(`kUpdatePublicKey = "${key.replace(/[+/]/g, "\\$&")}";`));
  const keyless = join(scratch, "keyless");
  assert.equal((await run("cmake", ["-S", REPO_ROOT, "-B", keyless, "-DCV_COMMANDS_ONLY=ON"], { timeoutMs: 120_000 })).code, 0);
  assert.match(readFileSync(join(keyless, "desktop/config/generated/config/update_key.h"), "utf8"), /kUpdatePublicKey = "";/);
  for (const bad of [key.slice(1), key.slice(0, 150) + "\"x"]) {
    const r = await run("cmake", ["-S", REPO_ROOT, "-B", join(scratch, "bad-key"), "-DCV_COMMANDS_ONLY=ON", `-DCV_UPDATE_PUBLIC_KEY=${bad}`], { timeoutMs: 120_000 });
    assert.notEqual(r.code, 0, bad);
    assert.match(r.stderr, /CV_UPDATE_PUBLIC_KEY/);
    rmSync(join(scratch, "bad-key"), { recursive: true, force: true });
  }
});
