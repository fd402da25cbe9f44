// The linked app: a console program that carries its version block, icon group and
// Common Controls manifest, and that, with no WebView2 runtime (Wine has none), ends with
// the start-up failure report and exit code 101.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { RT_GROUP_ICON, RT_MANIFEST, RT_VERSION, SUBSYSTEM_WINDOWS_CUI, readPeImage } from "./pe-image.mjs";
import { runWine, scratchFolder } from "./wine-check.mjs";

const appExe = process.env.CORVANE_APP_EXE;

test("the app is a console program with its version block, icon group 32512 and manifest", () => {
  const { subsystem, resources } = readPeImage(readFileSync(appExe));
  assert.equal(subsystem, SUBSYSTEM_WINDOWS_CUI);

  const group = resources.get(`${RT_GROUP_ICON}/32512`);
  assert.ok(group, `icon group 32512 missing; resources: ${[...resources.keys()]}`);
  assert.equal(group.readUInt16LE(4), 6, "images in the icon group");

  // Keys and values of the string table are UTF-16, each ending in NUL and padded.
  const version = resources.get(`${RT_VERSION}/1`)?.toString("utf16le") ?? "";
  for (const [key, value] of [
    ["CompanyName", "corvane"],
    ["FileDescription", "Corvane Studio"],
    ["FileVersion", "0.2.0"],
    ["ProductName", "Corvane Studio"],
    ["ProductVersion", "0.2.0"],
  ]) {
    assert.match(version, new RegExp(`${key}\\0+${value.replace(".", "\\.")}\\0`), key);
  }

  const manifest = resources.get(`${RT_MANIFEST}/1`)?.toString("utf8") ?? "";
  assert.match(manifest, /name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"/);
});

test("without a web view runtime the app reports the start-up failure and exits with 101", async (t) => {
  // Installed under a name a Windows user may well have.
  const folder = path.join(scratchFolder(t).posix, "Jürgen €");
  mkdirSync(folder);
  const exe = path.join(folder, "corvane-studio.exe");
  copyFileSync(appExe, exe);
  const run = await runWine([exe], { timeoutMs: 180_000 });
  assert.equal(run.code, 101, `stdout: ${run.stdout}\nstderr: ${run.stderr}`);
  assert.match(
    run.stderr,
    /^thread 'main' failed at desktop\/shell\/run_app\.cpp:\d+:\r?\nerror while running Corvane Studio: .+\r?\nnote: .*backtrace/m,
  );
});
