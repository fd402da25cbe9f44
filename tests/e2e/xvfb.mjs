// A private X server per test file, with no window manager unless one is asked for. Xvfb
// picks a display number no other server holds (-displayfd) and writes it once it accepts
// clients, so a test never runs on a server another run started.
import { spawn } from "node:child_process";
import { run, waitFor, stopProcess } from "./process-utils.mjs";

// Starts Xvfb and resolves once it accepts clients.
export async function startXvfb({ width = 1920, height = 1200 } = {}) {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  let written = "";
  child.stdio[3].on("data", (d) => (written += d));
  let exited = false;
  child.on("exit", () => (exited = true));
  let n;
  try {
    n = await waitFor(
      () => {
        const line = /^(\d+)\n/.exec(written);
        if (line) return line[1];
        if (exited) throw new Error(`Xvfb ended before it took a display: ${stderr}`);
        return null;
      },
      { timeoutMs: 120_000, what: "Xvfb to take a free display" },
    );
  } catch (err) {
    await stopProcess(child);
    throw err;
  }
  child.stdio[3].destroy();
  return {
    display: `:${n}`,
    width,
    height,
    process: child,
    stderr: () => stderr,
    stop: () => stopProcess(child),
  };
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
