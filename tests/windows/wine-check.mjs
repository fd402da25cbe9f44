// Drives the cross-built check executable under Wine. The prefix (WINEPREFIX) and a
// running Wine server come from scripts/windows-stage.sh; CORVANE_CHECK_EXE names the
// executable, CORVANE_STANDIN_EXE the stand-in program.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export const checkExe = process.env.CORVANE_CHECK_EXE;
export const standinExe = process.env.CORVANE_STANDIN_EXE;
if (!checkExe || !process.env.WINEPREFIX) throw new Error("run through scripts/windows-stage.sh");

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The Windows name of a Linux path, through Wine's Z: drive.
export const winPath = (posixPath) => "Z:" + posixPath.replaceAll("/", "\\");

// The prefix's C: drive as a Linux path.
export const driveC = path.join(process.env.WINEPREFIX, "drive_c");

// Starts a probe program under Wine and waits until it prints `word` (it is ready); fails if
// it ends first. `ended` settles with its exit code.
export async function startProbe(args, word) {
  const child = spawn("wine", args, { stdio: ["ignore", "pipe", "inherit"] });
  const ended = new Promise((resolve) => child.on("close", resolve));
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  while (!out.includes(word)) {
    if (child.exitCode !== null) throw new Error(`${path.basename(args[0])} ended before it was ready`);
    await sleep(20);
  }
  return { child, ended };
}

// Runs a Windows program under Wine; UTF-8 locale, so arguments reach it as Unicode.
export function runWine(args, { env = {}, timeoutMs = 60_000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn("wine", args, {
      env: { ...process.env, LANG: "C.UTF-8", LC_ALL: "C.UTF-8", ...env },
      stdio: ["ignore", "pipe", "pipe"],
    });
    const out = [];
    const err = [];
    child.stdout.on("data", (d) => out.push(d));
    child.stderr.on("data", (d) => err.push(d));
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.on("error", reject);
    child.on("close", (code) => {
      clearTimeout(timer);
      resolve({ code, stdout: Buffer.concat(out).toString("utf8"), stderr: Buffer.concat(err).toString("utf8") });
    });
  });
}

// One command through the check executable: { ok, value } on success (the parsed JSON
// result), { ok: false, error } with the command's error text otherwise.
export async function invoke(name, args = {}, options = {}) {
  const run = await runWine([checkExe, name, JSON.stringify(args)], options);
  const text = run.stdout.replace(/\r?\n$/, "");
  if (run.code === 0) return { ok: true, value: JSON.parse(text) };
  if (run.code === 1) return { ok: false, error: text };
  throw new Error(`check executable ended with ${run.code}: ${run.stdout}${run.stderr}`);
}

// A fresh folder under /tmp with its Windows name; removed by the returned cleanup.
export function scratchFolder(t) {
  const posix = mkdtempSync(path.join(tmpdir(), "cv-wine-"));
  t.after(() => rmSync(posix, { recursive: true, force: true }));
  return { posix, win: winPath(posix) };
}

// Whether a heartbeat file (the stand-in appends a byte every 50 ms) grows while a control
// heartbeat, the same stand-in started now on the same machine, beats three times. A process
// left running would beat beside the control however slow the machine is; a fixed wait
// instead let a slow machine miss its beats and pass.
export async function beatsBesideControl(file, folder) {
  const size = (f) => (existsSync(f) ? readFileSync(f).length : 0);
  const control = path.join(folder, "control-beat");
  const before = size(file);
  const child = spawn("wine", [standinExe, "heartbeat", winPath(control)], {
    env: { ...process.env, LANG: "C.UTF-8", LC_ALL: "C.UTF-8" },
    stdio: "ignore",
  });
  try {
    for (const deadline = Date.now() + 120_000; size(control) < 3; await sleep(20)) {
      if (Date.now() > deadline) throw new Error("the control heartbeat did not beat within two minutes");
    }
  } finally {
    child.kill("SIGKILL");
  }
  return size(file) !== before;
}
