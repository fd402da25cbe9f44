// Launch at login writes, reports and removes the Run-key value that starts the executable.
import { test } from "node:test";
import assert from "node:assert/strict";
import { checkExe, invoke, runWine, winPath } from "./wine-check.mjs";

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
