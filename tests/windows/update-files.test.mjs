// The updater's Windows file steps under Wine (replace-probe): the running file moved
// aside and the new one written under its name, in a folder outside the ANSI code page
// and in one whose path passes 260 characters; the file moved aside removed at the next
// start.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { checkExe, runWine, scratchFolder, winPath } from "./wine-check.mjs";

const probe = path.join(path.dirname(checkExe), "replace-probe.exe");

test("an update installs and its leftover goes at the next start, long and non-ASCII paths included", async (t) => {
  const dir = scratchFolder(t);
  const folders = [
    path.join(dir.posix, "Jürgen €"),
    path.join(dir.posix, "Jürgen €", "x".repeat(100), "y".repeat(100), "z".repeat(60)),
  ];
  for (const folder of folders) {
    mkdirSync(folder, { recursive: true });
    const target = path.join(folder, "corvane-studio.exe");
    const update = path.join(dir.posix, "update.bin");
    writeFileSync(target, "old program");
    writeFileSync(update, "new program");
    assert.ok(winPath(target).length >= 260 || folder === folders[0]);

    const installed = await runWine([probe, "install", winPath(target), winPath(update)]);
    assert.equal(installed.stdout.trim(), "ok", `${installed.stdout}${installed.stderr}`);
    assert.equal(readFileSync(target, "utf8"), "new program");
    assert.equal(readFileSync(`${target}.old`, "utf8"), "old program");

    const tidied = await runWine([probe, "tidy", winPath(target)]);
    assert.equal(tidied.stdout.trim(), "ok");
    assert.equal(existsSync(`${target}.old`), false, target);
    assert.equal(readFileSync(target, "utf8"), "new program");
  }
});
