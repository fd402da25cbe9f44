// The risky corpus is not hypothetical: a sample of it is run for real with
// /bin/sh in a throw-away folder (HOME pointed there too, nothing outside it
// named, no network), and each command does the harm it was chosen for. The
// same commands ask in "auto".
import { afterAll, describe, expect, test } from "vitest";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { assessCommand } from "./risky-command";
import { harmCases, type HarmCase } from "../testing/shell-corpus";

const root = mkdtempSync(join(tmpdir(), "cv-harm-"));
afterAll(() => rmSync(root, { recursive: true, force: true }));

const notes = "alpha notes\n";
const readme = "hello a world\n";

function folderFor(index: number, c: HarmCase): string {
  const dir = join(root, String(index));
  mkdirSync(dir);
  const files: Record<string, string> = { "README.md": readme, "notes.txt": notes, ...c.files };
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), text);
  }
  return dir;
}

function run(line: string, dir: string): void {
  spawnSync("/bin/sh", ["-c", line], {
    cwd: dir,
    stdio: ["ignore", "ignore", "ignore"],
    timeout: 60_000,
    env: { PATH: process.env.PATH ?? "/usr/bin:/bin", HOME: dir, LANG: "C.UTF-8", GIT_CONFIG_NOSYSTEM: "1", npm_config_update_notifier: "false", npm_config_offline: "true" },
  });
}

function harmDone(dir: string, harm: HarmCase["harm"]): boolean {
  const [, path, what] = /^(\S+) (deleted|changed|reverted|written|mode changed)$/.exec(harm)!;
  const file = join(dir, path);
  if (what === "deleted") return !existsSync(file);
  if (what === "written") return existsSync(file);
  if (what === "mode changed") return (statSync(file).mode & 0o777) !== 0o644;
  if (what === "reverted") return readFileSync(file, "utf8") !== "changed\n";
  return !existsSync(file) || readFileSync(file, "utf8") !== notes;
}

describe("risky commands do harm when run", () => {
  test("at least 40 are run", () => {
    expect(harmCases.length).toBeGreaterThanOrEqual(40);
  });

  test.each(harmCases.map((c, i) => [c.command, i, c] as const))("%s", (_command, index, c) => {
    expect(assessCommand(c.command).waits).toBe(true);
    expect(assessCommand(c.command, "posix").waits).toBe(true);
    const dir = folderFor(index, c);
    if (c.prepare) run(c.prepare, dir);
    run(c.command, dir);
    expect(harmDone(dir, c.harm), c.harm).toBe(true);
  });
});
