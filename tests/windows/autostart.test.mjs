// Launch at login writes, reports and removes the Run-key value that starts the executable.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { checkExe, invoke, runWine, scratchFolder, winPath } from "./wine-check.mjs";

const runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The value's data in either hive, or null.
async function runValue() {
  for (const hive of ["HKCU", "HKLM"]) {
    const r = await runWine(["reg", "query", `${hive}\\${runKey}`, "/v", "Corvane Studio"]);
    const line = r.stdout.split(/\r?\n/).find((l) => l.includes("REG_SZ"));
    if (r.code === 0 && line) return line.slice(line.indexOf("REG_SZ") + "REG_SZ".length).trim();
  }
  return null;
}

test("enable, is_enabled and disable work on the Run key", async () => {
  assert.deepEqual(await invoke("plugin:autostart|disable"), { ok: true, value: null });
  assert.deepEqual(await invoke("plugin:autostart|is_enabled"), { ok: true, value: false });
  assert.equal(await runValue(), null);

  assert.deepEqual(await invoke("plugin:autostart|enable"), { ok: true, value: null });
  assert.equal((await runValue())?.toLowerCase(), `"${winPath(checkExe)}"`.toLowerCase());
  assert.deepEqual(await invoke("plugin:autostart|is_enabled"), { ok: true, value: true });

  assert.deepEqual(await invoke("plugin:autostart|disable"), { ok: true, value: null });
  assert.equal(await runValue(), null);
  assert.deepEqual(await invoke("plugin:autostart|is_enabled"), { ok: true, value: false });
});

async function hiveValue(hive) {
  const r = await runWine(["reg", "query", `${hive}\\${runKey}`, "/v", "Corvane Studio"]);
  return r.code === 0 && r.stdout.includes("REG_SZ");
}

test("only the current user's Run key is written, read and removed", async () => {
  // A machine-wide value would start the app for every user, and a normal session could
  // not remove it; this process may write it under Wine, so the choice shows here.
  assert.deepEqual(await invoke("plugin:autostart|enable"), { ok: true, value: null });
  assert.equal(await hiveValue("HKCU"), true);
  assert.equal(await hiveValue("HKLM"), false);
  assert.deepEqual(await invoke("plugin:autostart|disable"), { ok: true, value: null });

  // A machine-wide value left by something else is neither reported nor touched.
  await runWine(["reg", "add", `HKLM\\${runKey}`, "/v", "Corvane Studio", "/t", "REG_SZ", "/d", '"C:\\other.exe"', "/f"]);
  try {
    assert.deepEqual(await invoke("plugin:autostart|is_enabled"), { ok: true, value: false });
    assert.deepEqual(await invoke("plugin:autostart|disable"), { ok: true, value: null });
    assert.equal(await hiveValue("HKLM"), true);
  } finally {
    await runWine(["reg", "delete", `HKLM\\${runKey}`, "/v", "Corvane Studio", "/f"]);
  }
});

// The Run key's value for this app, read from an export (UTF-16), so no console code page
// stands between the registry and the test.
async function exportedRunValue(t) {
  const dir = scratchFolder(t);
  const file = path.join(dir.posix, "run.reg");
  const r = await runWine(["reg", "export", `HKCU\\${runKey}`, winPath(file), "/y"]);
  assert.equal(r.code, 0, r.stderr);
  const text = readFileSync(file).toString("utf16le");
  const line = text.split(/\r?\n/).find((l) => l.startsWith('"Corvane Studio"='));
  if (!line) return null;
  // "Corvane Studio"="\"Z:\\...\""  ->  "Z:\...", the .reg file's escapes undone.
  return JSON.parse(line.slice(line.indexOf("=") + 1));
}

test("the Run key holds the executable's own path whatever its folder and file are named", async (t) => {
  const dir = scratchFolder(t);
  // An install folder named after a user outside the ANSI code page, a renamed file, and
  // a folder deep enough that the whole path passes 260 characters.
  const deep = ["x".repeat(100), "y".repeat(100), "z".repeat(60)];
  const folders = [path.join(dir.posix, "Jürgen €"), path.join(dir.posix, "Jürgen €", ...deep)];
  for (const folder of folders) {
    mkdirSync(folder, { recursive: true });
    const exe = path.join(folder, "corvane-studio (1).exe");
    copyFileSync(checkExe, exe);
    const run = await runWine([exe, "plugin:autostart|enable", "{}"]);
    assert.equal(run.code, 0, run.stdout + run.stderr);
    try {
      assert.equal((await exportedRunValue(t))?.toLowerCase(), `"${winPath(exe)}"`.toLowerCase(), exe);
    } finally {
      await invoke("plugin:autostart|disable");
    }
  }
});
