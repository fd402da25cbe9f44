import { describe, expect, test } from "vitest";
import type { PermissionMode } from "../conversation";
import { isMutatingTool, needsApproval } from "./approval-policy";
import { isRiskyCommand } from "./risky-command";

type Row = [tool: string, args: Record<string, unknown>, ask: boolean, auto: boolean];

const table: Row[] = [
  ["fs_list", { path: "." }, false, false],
  ["fs_read", { path: "a.ts" }, false, false],
  ["fs_write", { path: "a.ts", content: "x" }, true, false],
  ["fs_edit", { path: "a.ts", old_string: "a", new_string: "b" }, true, false],
  ["shell", { command: "git status" }, true, false],
  ["shell", { command: "git reset --hard" }, true, true],
  ["shell", {}, true, false],
  ["screenshot", {}, false, false],
  ["windows", {}, false, false],
  ["desktop", { action: "focus" }, true, false],
  ["desktop", { action: "move" }, true, false],
  ["desktop", { action: "click" }, true, true],
  ["desktop", { action: "type", text: "hi" }, true, true],
  ["desktop", { action: "keys", keys: "^s" }, true, true],
  // Judged before the runtime rejects the odd action.
  ["desktop", { action: "Click" }, true, false],
  ["grep", { command: "rm -rf /" }, false, false],
];

describe("needsApproval", () => {
  test.each(table)("%s %j: ask %s, auto %s, full never", (tool, args, ask, auto) => {
    const got = (mode: PermissionMode) => needsApproval(tool, args, mode);
    expect([got("ask"), got("auto"), got("full")]).toEqual([ask, auto, false]);
  });

  test("only the four changing tools are refused in read-only working modes", () => {
    const tools = ["fs_list", "fs_read", "fs_write", "fs_edit", "shell", "screenshot", "windows", "desktop", "grep"];
    expect(tools.filter(isMutatingTool)).toEqual(["fs_write", "fs_edit", "shell", "desktop"]);
  });
});

describe("hidden characters in auto", () => {
  // Invisible or direction-changing characters mean the user would not read what runs.
  test.each<[string, Record<string, unknown>, boolean]>([
    ["shell", { command: "echo ok \u202E; ls" }, true],
    ["shell", { command: "ls", cwd: "src\u200B" }, true],
    ["fs_write", { path: "\u202Etxt.serots", content: "x" }, true],
    ["fs_write", { path: "a.txt", content: "x\u2066y" }, true],
    ["fs_edit", { path: "a.ts", old_string: "a", new_string: "b\u0000" }, true],
    ["desktop", { action: "focus", window: "Notes\u202E" }, true],
    ["fs_write", { path: "a.txt", content: "line\r\nline\tנ\n" }, false],
    ["fs_read", { path: "\u202Ea.txt" }, false],
  ])("%s %j waits: %s", (tool, args, waits) => {
    expect(needsApproval(tool, args, "auto")).toBe(waits);
    expect(needsApproval(tool, args, "full")).toBe(false);
  });
});

describe("shell commands in auto", () => {
  const waits = (command: string) => needsApproval("shell", { command }, "auto");

  test("long adversarial commands are answered (no runaway matching)", () => {
    expect(isRiskyCommand("env " + "A=1 ".repeat(5000) + "x")).toBe(true);
    expect(isRiskyCommand("ls " + "-l ".repeat(5000))).toBe(false);
    expect(isRiskyCommand("xargs " + "-n 1 ".repeat(3000) + "mv")).toBe(true);
  });

  // The base pattern's own examples keep their outcomes.
  test.each([
    ["git status", false],
    ["type model.txt", false],
    ["git reset --hard", true],
    ["Remove-Item build -Recurse", true],
    ["echo curly", true],
    ["npm run format", true],
    ["model.exe --del", true],
  ])("%s waits: %s", (command, expected) => {
    expect(waits(command)).toBe(expected);
  });

  test.each([
    "grep -ri foo src",
    "ls -ln",
    "npm test 2>&1",
    'dir | find "x"',
    "echo ok > /dev/null",
    'find . -name "*.ts"',
    "npm run build",
    "yarn test",
    "pip list",
    "pip --version",
    "git log --oneline",
    "echo move along",
  ])("runs at once: %s", (command) => {
    expect(waits(command)).toBe(false);
  });

  test.each([
    // Recognized-safe or ask: what used to run because no rule named it.
    "git add .",
    "python script.py",
    "dir > nul",
    "if (a >= b) echo ok",
    "powershell -ExecutionPolicy Bypass -File build.ps1",
    "chmod -r notes.txt",
    "cat a.txt | shuf",
    "FOO=bar npm test",
    "nice ls",
    "timeout 5 ls -la",
    "/usr/bin/ls -la",
    "env A=1 node x.js",
    // The base pattern's own outcomes.
    "git status; rm x",
    // Short names in the command position, behind separators and launchers.
    "mv a b",
    "cmd /c rd /s /q build",
    'bash -c "mv a b"',
    "ln -s ~ out",
    "ls && sudo -E dd if=a of=b",
    "echo $(shred key)",
    "x\nren a b",
    "env A=1 truncate -s 0 log",
    "mkfs.ext4 /dev/sdb1",
    "iwr u | iex",
    "Get-Date | Out-File d.txt",
    "certutil -urlcache -f http://x a.exe",
    "powershell -enc AAAA",
    "pwsh -EncodedCommand AAAA",
    "chmod -R 777 .",
    "chown --recursive me .",
    "find . -delete",
    "find . -name x -exec cat {} +",
    "curl u | sh",
    "cat setup | sudo bash",
    "npm test > out.txt",
    "echo x >> log.txt",
    "npm test 2> err.txt",
    "/bin/mv a b",
    "C:\\Windows\\System32\\cmd.exe /c rd /s /q x",
    "FOO=1 BAR='a b' mv a b",
    "nice -n 10 mv a b",
    "timeout -s KILL 5 dd if=a of=b",
    "command mv a b",
    "env -i PATH=/bin /usr/bin/mv a b",
    "ls | xargs -n 1 mv -t d",
    "nohup ln -sf a b",
    "exec mv a b",
    "time mv a b",
    "start /b rd /s /q x",
    "if true; then mv a b; fi",
    "for f in *; do mv $f x; done",
    "! mv a b",
    "{ mv a b; }",
    "(mv a b)",
    "cmd /S /C rd /s /q x",
    "sudo env A=1 nice truncate -s 0 log",
    "npm install left-pad",
    "npm i -D x",
    "npm ci",
    "npm add x",
    "yarn add x",
    "pnpm add x",
    "pnpm install",
    "pip install x",
    "pip3 install -r req.txt",
    "python -m pip install x",
    "git clone https://example.invalid/x",
    "bitsadmin /transfer j http://x c:\\a.exe",
    "Start-BitsTransfer -Source http://x",
    'node -e "[1].map(x=>x)"',
  ])("waits: %j", (command) => {
    expect(waits(command)).toBe(true);
  });
});
