// Desktop automation through the prefix's powershell.exe, which the stage replaces with
// a stand-in that records its arguments and environment and answers as told.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { beatsBesideControl, invoke, scratchFolder, standinExe, winPath } from "./wine-check.mjs";

const failed = { ok: false, error: "Perintah desktop gagal." };
const marker = "cv-script-done";

// The stand-in's record: its arguments and the script's CV_ variables, decoded.
function readRecord(file) {
  const record = { args: [], env: {} };
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const [kind, ...rest] = line.split("\t");
    const text = rest.join("\t");
    if (kind === "arg") record.args.push(text);
    if (kind === "env") {
      const eq = text.indexOf("=");
      record.env[text.slice(0, eq)] = Buffer.from(text.slice(eq + 1), "base64").toString("utf8");
    }
  }
  return record;
}

function standin(t, env = {}) {
  const dir = scratchFolder(t);
  const record = path.join(dir.posix, "record");
  return { record, env: { CV_STANDIN_RECORD: winPath(record), ...env } };
}

test("desktop_input passes the model's values as data, never as script text", async (t) => {
  const hostile = "x'; Remove-Item -Recurse C:\\; $(calc) \"q\" `n Ωж 😀";
  const requests = [
    { args: { action: "type", text: hostile }, variable: "CV_TEXT", value: hostile },
    { args: { action: "keys", keys: "^a{ENTER}" + hostile }, variable: "CV_KEYS", value: "^a{ENTER}" + hostile },
    { args: { action: "focus", window: hostile }, variable: "CV_WINDOW", value: hostile },
    { args: { action: "click", x: 12, y: 34 }, variable: "CV_Y", value: "34" },
  ];
  for (const r of requests) {
    const run = standin(t, { CV_STANDIN_OUTPUT: `${marker}\r\n` });
    assert.deepEqual(await invoke("desktop_input", r.args, { env: run.env }), { ok: true, value: "ok" }, r.args.action);
    const seen = readRecord(run.record);
    assert.equal(seen.env[r.variable], r.value, r.args.action);
    const script = seen.args.at(-1);
    assert.ok(seen.args.includes("-NoProfile") && seen.args.includes("-Command"));
    assert.ok(!script.includes("Remove-Item") && !script.includes("Ωж"), "the value reached the script text");
  }
});

test("the screenshot and the input scripts switch to physical pixels before they measure or move", async (t) => {
  // A DPI-unaware PowerShell on a scaled display sees a 3840 x 2160 screen as 1920 x 1080;
  // the scripts must make their thread per-monitor aware before the first coordinate.
  const calls = [
    { name: "screen_capture", args: {}, first: "::VirtualScreen" },
    { name: "desktop_input", args: { action: "click", x: 3000, y: 2000 }, first: "[CVInput]::SetCursorPos" },
    { name: "desktop_input", args: { action: "move", x: -1200, y: 40 }, first: "[CVInput]::SetCursorPos" },
  ];
  for (const c of calls) {
    const run = standin(t, { CV_STANDIN_OUTPUT: `${marker}\r\n` });
    await invoke(c.name, c.args, { env: run.env });
    const script = readRecord(run.record).args.at(-1);
    const aware = script.indexOf("SetThreadDpiAwarenessContext([System.IntPtr](-4))");
    assert.ok(aware >= 0, `${c.name}: the script never becomes DPI-aware`);
    assert.ok(aware < script.indexOf(c.first), `${c.name}: coordinates are read before the script is DPI-aware`);
  }
});

test("a PowerShell that ends with 0 but never prints the marker has failed", async (t) => {
  for (const output of ["", "ok\r\n", `${marker} trailing\r\n`, `${marker}\r\nmore\r\n`]) {
    const run = standin(t, { CV_STANDIN_OUTPUT: output });
    assert.deepEqual(await invoke("desktop_input", { action: "move", x: 1, y: 2 }, { env: run.env }), failed, output);
    assert.deepEqual(await invoke("list_windows", {}, { env: run.env }), failed, output);
  }
});

test("list_windows reads the lines before its marker", async (t) => {
  const cases = [
    { output: `${marker}\r\n`, windows: [] },
    {
      output: `12\tnotepad\tUntitled - Notepad\r\n345\tcorvane-studio\tCorvane Studio Ω\r\n${marker}\r\n`,
      windows: [
        { pid: 12, process: "notepad", title: "Untitled - Notepad" },
        { pid: 345, process: "corvane-studio", title: "Corvane Studio Ω" },
      ],
    },
  ];
  for (const c of cases) {
    const run = standin(t, { CV_STANDIN_OUTPUT: c.output });
    const listed = await invoke("list_windows", {}, { env: run.env });
    assert.ok(listed.ok, listed.error);
    assert.deepEqual(
      listed.value.map((w) => ({ pid: w.pid, process: w.process, title: w.title })),
      c.windows,
    );
  }
});

test("a PowerShell error is the answer, and a hang ends at the time limit with its children", async (t) => {
  const erring = standin(t, { CV_STANDIN_EXIT: "3" });
  assert.deepEqual(await invoke("desktop_input", { action: "focus", window: "nothing" }, { env: erring.env }), {
    ok: false,
    error: "Jendela tidak ditemukan.",
  });
  const failing = standin(t, { CV_STANDIN_EXIT: "1", CV_STANDIN_OUTPUT: `${marker}\r\n` });
  assert.deepEqual(await invoke("list_windows", {}, { env: failing.env }), failed);

  const dir = scratchFolder(t);
  const beat = path.join(dir.posix, "beat");
  const hang = standin(t, {
    CV_STANDIN_MODE: "hang",
    CV_STANDIN_HEARTBEAT: winPath(beat),
    CORVANE_TEST_POWERSHELL_LIMIT_MS: "2000",
  });
  assert.deepEqual(await invoke("list_windows", {}, { env: hang.env }), failed);
  assert.ok(existsSync(beat), "the stand-in ran");
  assert.equal(await beatsBesideControl(beat, dir.posix), false, "PowerShell or its child outlived the limit");
});

test("a program a runner starts gets only the handles the runner hands it", async (t) => {
  // The test driver holds a file open through an inheritable handle; neither runner may
  // pass it on, whatever else in the process is inheritable.
  const dir = scratchFolder(t);
  const markerFile = path.join(dir.posix, "inheritable-marker");
  writeFileSync(markerFile, "");
  const env = (record) => ({ CV_TEST_INHERITABLE_FILE: winPath(markerFile), CV_STANDIN_RECORD: winPath(record) });
  const runners = [
    {
      name: "PowerShell",
      run: (record) =>
        invoke("desktop_input", { action: "move", x: 1, y: 2 }, { env: { ...env(record), CV_STANDIN_OUTPUT: `${marker}\r\n` } }),
    },
    { name: "cmd.exe", run: (record) => invoke("shell_run", { command: `"${winPath(standinExe)}"` }, { env: env(record) }) },
  ];
  for (const runner of runners) {
    const record = path.join(dir.posix, `record-${runner.name}`);
    const reply = await runner.run(record);
    assert.ok(reply.ok, `${runner.name}: ${reply.error}`);
    const seen = readFileSync(record, "utf8").split("\n").find((l) => l.startsWith("handle\t"));
    assert.notEqual(seen, undefined, `${runner.name}: the handle's value reached the child`);
    assert.ok(!seen.toLowerCase().endsWith("\\inheritable-marker"), `${runner.name} passed the handle on: ${seen}`);
  }
});
