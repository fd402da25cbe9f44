// The linked app's identity under Wine: its web storage lives in a folder named after the
// app's identifier, whatever the executable is called and wherever the profile is, so a
// renamed or moved executable finds the user's conversations. Wine has no WebView2
// runtime, so the app ends at the web view with exit 101 after reporting the folder
// (CORVANE_REPORT_WEB_DATA, test builds only). CORVANE_APP_EXE names the linked app.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync } from "node:fs";
import path from "node:path";
import { runWine, scratchFolder, winPath } from "./wine-check.mjs";

const appExe = process.env.CORVANE_APP_EXE;
const shellFolders = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

test("the web data folder is the identifier's under the profile, not the executable's name", { skip: !appExe && "the linked app is not built here" }, async (t) => {
  const dir = scratchFolder(t);
  // A profile and an install folder whose names are outside the ANSI code page.
  const localAppData = path.join(dir.posix, "Users", "Jürgen €", "AppData", "Local");
  mkdirSync(localAppData, { recursive: true });
  const install = path.join(dir.posix, "Programs", "Jürgen €");
  mkdirSync(install, { recursive: true });
  const exe = path.join(install, "corvane-studio (1).exe");
  copyFileSync(appExe, exe);

  const before = await runWine(["reg", "query", shellFolders, "/v", "Local AppData"]);
  await runWine(["reg", "add", shellFolders, "/v", "Local AppData", "/t", "REG_EXPAND_SZ", "/d", winPath(localAppData), "/f"]);
  t.after(async () => {
    const line = before.stdout.split(/\r?\n/).find((l) => l.includes("REG_EXPAND_SZ"));
    const value = line?.slice(line.indexOf("REG_EXPAND_SZ") + "REG_EXPAND_SZ".length).trim();
    if (value) await runWine(["reg", "add", shellFolders, "/v", "Local AppData", "/t", "REG_EXPAND_SZ", "/d", value, "/f"]);
  });

  const run = await runWine([exe], { env: { CORVANE_REPORT_WEB_DATA: "1" } });
  assert.equal(run.code, 101, run.stderr);
  const reported = run.stderr.split(/\r?\n/).find((l) => l.startsWith("web data folder: "));
  assert.equal(reported?.slice("web data folder: ".length).toLowerCase(), `${winPath(localAppData)}\\com.corvane.studio`.toLowerCase(), run.stderr);
});
