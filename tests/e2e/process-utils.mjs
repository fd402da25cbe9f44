// Running, waiting for and stopping child processes, always with a bound on the wait.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `check` (sync or async) until it returns a truthy value, which is returned.
export async function waitFor(check, { timeoutMs = 30_000, intervalMs = 50, what = "condition" } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (err) {
      lastError = err;
    }
    if (Date.now() >= deadline) {
      const why = lastError ? ` (last error: ${lastError.message ?? lastError})` : "";
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${why}`);
    }
    await sleep(intervalMs);
  }
}

// Runs a command to its end (killed after timeoutMs) and collects its output.
export function run(cmd, args = [], { env = process.env, timeoutMs = 60_000, input } = {}) {
  return new Promise((resolve) => {
    const child = spawn(cmd, args, { env, stdio: [input === undefined ? "ignore" : "pipe", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    let timedOut = false;
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => {
      timedOut = true;
      child.kill("SIGKILL");
    }, timeoutMs);
    child.on("error", (err) => {
      clearTimeout(timer);
      resolve({ code: null, signal: null, stdout, stderr: stderr + String(err), timedOut });
    });
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr, timedOut });
    });
    if (input !== undefined) {
      child.stdin.on("error", () => {}); // the command may end without reading it
      child.stdin.end(input);
    }
  });
}

// Resolves with { code, signal } when the child has exited (at once if it already has).
export function exitOf(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
}

// Waits for the child to exit, at most timeoutMs; resolves null when it did not.
export async function exitWithin(child, timeoutMs) {
  let timer;
  const timeout = new Promise((resolve) => (timer = setTimeout(() => resolve(null), timeoutMs)));
  try {
    return await Promise.race([exitOf(child), timeout]);
  } finally {
    clearTimeout(timer);
  }
}

export function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// SIGTERM, then SIGKILL if the process is still there after graceMs.
// The app may take up to about 4 s to quit politely (the page's saves, then web storage
// settling) on an idle machine, and several times that on a busy one with two cores: the
// grace before SIGKILL is far longer, since only a hung process ever uses it up.
export const quitGraceMs = 45_000;

export async function stopProcess(child, graceMs = quitGraceMs) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  if ((await exitWithin(child, graceMs)) === null) {
    child.kill("SIGKILL");
    await exitWithin(child, graceMs);
  }
}

// The same for a process that is not our child (started by another program for us).
export async function stopPid(pid, graceMs = quitGraceMs) {
  if (!pid || !isAlive(pid)) return;
  try { process.kill(pid, "SIGTERM"); } catch { return; }
  const deadline = Date.now() + graceMs;
  while (isAlive(pid) && Date.now() < deadline) await sleep(50);
  if (isAlive(pid)) {
    try { process.kill(pid, "SIGKILL"); } catch { /* gone */ }
  }
}

/** The pid of a process other than `exceptPid` whose executable is the file `exe`, or undefined. */
export function pidRunning(exe, exceptPid) {
  const pid = readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry) && Number(entry) !== exceptPid)
    .find((entry) => {
      try {
        return readlinkSync(`/proc/${entry}/exe`) === exe;
      } catch {
        return false;
      }
    });
  return pid === undefined ? undefined : Number(pid);
}

/** The app's WebKit web process (a direct child of `appPid`), or null while there is none. */
export function webProcessOf(appPid) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === appPid && readFileSync(`/proc/${entry}/comm`, "utf8").startsWith("WebKitWebProces")) return Number(entry);
    } catch {
      /* gone meanwhile */
    }
  }
  return null;
}

/** Pids of the app (any copy: its process name starts "corvane") and of its WebKit helpers
 * (not a WebDriver) that run with `XDG_RUNTIME_DIR=runtimeDir`, that is in one test home. */
export function appProcessesOf(runtimeDir) {
  const mark = `\0XDG_RUNTIME_DIR=${runtimeDir}\0`;
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const comm = readFileSync(`/proc/${entry}/comm`, "utf8").trim();
      const ours = comm.startsWith("corvane") || (comm.startsWith("WebKit") && comm !== "WebKitWebDriver");
      if (ours && ("\0" + readFileSync(`/proc/${entry}/environ`, "utf8")).includes(mark)) found.push(Number(entry));
    } catch {
      /* gone meanwhile, or not ours to read */
    }
  }
  return found;
}
