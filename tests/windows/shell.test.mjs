// shell_run's Windows body under Wine: cmd.exe /d /s /c, its exit codes, the working
// folder, the output cap, and the time limit ending the whole process tree.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { beatsBesideControl, invoke, scratchFolder, standinExe, winPath } from "./wine-check.mjs";

const shell = async (args) => {
  const reply = await invoke("shell_run", args);
  assert.ok(reply.ok, reply.error);
  return reply.value;
};

test("the command's exit code and output come back as cmd.exe gives them", async () => {
  const cases = [
    { command: "exit /b 0", exit_code: 0, stdout: "" },
    { command: "exit /b 7", exit_code: 7, stdout: "" },
    { command: "echo one& echo two", exit_code: 0, stdout: "one\r\ntwo\r\n" },
    { command: 'echo "a b" & exit /b 3', exit_code: 3, stdout: '"a b" \r\n' },
    { command: "echo to-stderr 1>&2", exit_code: 0, stdout: "", stderr: "to-stderr \r\n" },
  ];
  for (const c of cases) {
    const r = await shell({ command: c.command });
    assert.equal(r.exit_code, c.exit_code, c.command);
    assert.equal(r.stdout, c.stdout, c.command);
    if (c.stderr !== undefined) assert.equal(r.stderr, c.stderr, c.command);
    assert.equal(r.timed_out, false);
    assert.equal(r.truncated, false);
  }
  const missing = await shell({ command: "no-such-program-xyz" });
  assert.notEqual(missing.exit_code, 0);
});

test("cwd sets the command's working folder", async (t) => {
  const dir = scratchFolder(t);
  const r = await shell({ command: "cd", cwd: dir.win });
  assert.equal(r.stdout.trim().toLowerCase(), dir.win.toLowerCase());
  const bad = await invoke("shell_run", { command: "cd", cwd: `${dir.win}\\missing` });
  assert.equal(bad.ok, false);
});

test("output beyond 65,536 bytes per pipe is dropped and marked", async () => {
  const line = "0123456789".repeat(4); // 42 bytes with the line end, 2,000 lines
  const r = await shell({ command: `for /L %i in (1,1,2000) do @echo ${line}` });
  assert.equal(r.exit_code, 0);
  assert.equal(r.truncated, true);
  assert.equal(Buffer.byteLength(r.stdout), 65_536);
  assert.ok(r.stdout.startsWith(`${line}\r\n${line}\r\n`));
});

// The heartbeat file grows while the stand-in lives; a tree left running would keep
// growing it after the answer.
const stillBeating = (file) => beatsBesideControl(file, path.dirname(file));

test("the time limit ends cmd.exe and what it started", async (t) => {
  const dir = scratchFolder(t);
  const beat = path.join(dir.posix, "beat");
  const r = await shell({ command: `"${winPath(standinExe)}" heartbeat "${winPath(beat)}"`, timeoutMs: 2_000 });
  assert.equal(r.timed_out, true);
  assert.equal(r.exit_code, 1);
  assert.ok(readFileSync(beat).length > 0, "the child ran");
  assert.equal(await stillBeating(beat), false, "the child outlived the time limit");
});

test("a limit of zero ends the command at once", async () => {
  const r = await shell({ command: "ping -n 30 127.0.0.1 >nul", timeoutMs: 0 });
  assert.equal(r.timed_out, true);
  assert.equal(r.exit_code, 1);
});
