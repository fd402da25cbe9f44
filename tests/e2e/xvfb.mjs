// A private X server per test file: Xvfb on the first free display number from 100 up,
// with no window manager unless one is asked for.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { run, waitFor, stopProcess } from "./process-utils.mjs";

const FIRST_DISPLAY = 100;
const LAST_DISPLAY = 399;

// Starts Xvfb and resolves once its socket accepts clients. Display numbers that another
// server already holds (its lock file wins) are skipped.
export async function startXvfb({ width = 1920, height = 1200 } = {}) {
  // Spread parallel test files over the range so they rarely race for the same number.
  let n = FIRST_DISPLAY + Math.floor(Math.random() * 100);
  for (let attempt = 0; attempt < 60; attempt++, n = n >= LAST_DISPLAY ? FIRST_DISPLAY : n + 1) {
    if (existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`)) continue;
    const child = spawn("Xvfb", [`:${n}`, "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp", "-noreset"], {
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (d) => (stderr += d));
    let exited = false;
    child.on("exit", () => (exited = true));
    try {
      await waitFor(() => exited || existsSync(`/tmp/.X11-unix/X${n}`), { timeoutMs: 60_000, what: `Xvfb :${n}` });
    } catch (err) {
      await stopProcess(child);
      throw err;
    }
    if (exited) continue; // lost the race for this number
    // The socket exists slightly before the server answers; one query proves it is up.
    await waitFor(() => xdpyinfoOk(n), { timeoutMs: 60_000, what: `Xvfb :${n} answering` });
    return {
      display: `:${n}`,
      width,
      height,
      process: child,
      stderr: () => stderr,
      stop: () => stopProcess(child),
    };
  }
  throw new Error("no free X display number found between 100 and 399");
}

async function xdpyinfoOk(n) {
  const r = await run("xdpyinfo", ["-display", `:${n}`], { timeoutMs: 60_000 });
  return r.code === 0;
}

// Openbox on a running server, for what only a window manager does (frames, maximize).
// Resolves once it has announced itself on the root window.
export async function startWindowManager(display) {
  const child = spawn("openbox", [], { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
  let exited = false;
  child.on("exit", () => (exited = true));
  try {
    await waitFor(
      async () => {
        if (exited) throw new Error("openbox exited before it managed the screen");
        const r = await run("xprop", ["-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"], { timeoutMs: 60_000 });
        return r.code === 0 && /window id #/.test(r.stdout);
      },
      { timeoutMs: 60_000, what: `openbox on ${display}` },
    );
  } catch (err) {
    await stopProcess(child);
    throw err;
  }
  return { process: child, stop: () => stopProcess(child) };
}
