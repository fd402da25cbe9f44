// The linked app: a console program that carries its version block, icon group and
// Common Controls manifest, and that, with no WebView2 runtime (Wine has none), ends with
// the start-up failure report and exit code 101. Built with the WebView2 SDK, it is the
// folder a user copies (CORVANE_APP_PACKAGE): the program, WebView2Loader.dll and the
// loader's licence notice; the failure then comes from the loader itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { RT_GROUP_ICON, RT_MANIFEST, RT_VERSION, SUBSYSTEM_WINDOWS_CUI, readPeImage } from "./pe-image.mjs";
import { runWine, scratchFolder } from "./wine-check.mjs";

const appExe = process.env.CORVANE_APP_EXE;
const appPackage = process.env.CORVANE_APP_PACKAGE;
const loader = "WebView2Loader.dll";
const withSdk = existsSync(path.join(appPackage, loader));

const startUpFailure =
  /^thread 'main' failed at desktop\/shell\/run_app\.cpp:\d+:\r?\nerror while running Corvane Studio: the web view could not be created: (.+)\r?\nnote: .*backtrace/m;

// Copies the named files of the package into a folder a Windows user may well have, and
// starts the program there.
async function startFrom(t, files) {
  const folder = path.join(scratchFolder(t).posix, "Jürgen €");
  mkdirSync(folder);
  for (const f of files) copyFileSync(path.join(appPackage, f), path.join(folder, f));
  return runWine([path.join(folder, "corvane-studio.exe")], { timeoutMs: 180_000 });
}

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

test("the package holds the program, and with the SDK the loader and its licence notice", () => {
  const expected = withSdk
    ? ["WebView2Loader-LICENSE.txt", loader, "corvane-studio.exe"]
    : ["corvane-studio.exe"];
  assert.deepEqual(readdirSync(appPackage).sort(), expected.sort());
  if (withSdk) {
    assert.match(readFileSync(path.join(appPackage, "WebView2Loader-LICENSE.txt"), "utf8"), /Microsoft Corporation/);
    // The loader for the program's architecture.
    assert.equal(readPeImage(readFileSync(path.join(appPackage, loader))).machine, 0x8664);
  }
});

test("without a web view runtime the app goes through the loader, reports the start-up failure and exits with 101", { skip: !withSdk && "built without the WebView2 SDK" }, async (t) => {
  const run = await startFrom(t, ["corvane-studio.exe", loader]);
  assert.equal(run.code, 101, `stdout: ${run.stdout}\nstderr: ${run.stderr}`);
  // The loader's own answer, with its HRESULT.
  assert.match(run.stderr.match(startUpFailure)?.[1] ?? run.stderr, /^WebView2Loader\.dll found no WebView2 runtime \(0x8[0-9a-f]{7}: /);

  const alone = await startFrom(t, ["corvane-studio.exe"]);
  assert.equal(alone.code, 101, alone.stderr);
  assert.match(alone.stderr.match(startUpFailure)?.[1] ?? alone.stderr, /^WebView2Loader\.dll could not be loaded from the program's folder: /);
});

test("built without the WebView2 SDK the app reports the start-up failure and exits with 101", { skip: withSdk && "built with the WebView2 SDK" }, async (t) => {
  const run = await startFrom(t, ["corvane-studio.exe"]);
  assert.equal(run.code, 101, `stdout: ${run.stdout}\nstderr: ${run.stderr}`);
  assert.match(run.stderr.match(startUpFailure)?.[1] ?? run.stderr, /^this build has no Edge WebView2 backend/);
});
