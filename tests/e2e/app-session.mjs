// Starting Corvane Studio for a test: a private home and runtime folder, a private X server
// and session bus, the app launched directly or through WebKitWebDriver, and everything
// stopped again afterwards.
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { startXvfb, startWindowManager } from "./xvfb.mjs";
import { startSessionBus } from "./session-bus.mjs";
import { startDriver, Session, waitForBridge } from "./webdriver-client.mjs";
import { waitFor, exitWithin, stopProcess, stopPid, quitGraceMs, appProcessesOf } from "./process-utils.mjs";

// The checkout this file lives in: tests/e2e/ is two levels down.
export const REPO_ROOT = fileURLToPath(new URL("../../", import.meta.url));
export const APP_BIN = process.env.CORVANE_BIN ?? join(REPO_ROOT, "build", "corvane-studio");
export const APP_TITLE = "Corvane Studio";
export const APP_ID = "com.corvane.studio";

// A fresh home with its XDG folders; the runtime folder holds the single-instance lock.
export function makeHome(label = "home") {
  const root = mkdtempSync(join(tmpdir(), `cv-e2e-${label}-`));
  const dirs = {
    root,
    home: join(root, "home"),
    config: join(root, "home/.config"),
    data: join(root, "home/.local/share"),
    cache: join(root, "home/.cache"),
    state: join(root, "home/.local/state"),
    runtime: join(root, "run"),
    bin: join(root, "bin"),
  };
  for (const d of [dirs.config, dirs.data, dirs.cache, dirs.state, dirs.bin]) mkdirSync(d, { recursive: true });
  mkdirSync(dirs.runtime, { mode: 0o700 });
  chmodSync(dirs.runtime, 0o700);
  return {
    ...dirs,
    windowStateFile: join(dirs.config, APP_ID, ".window-state.json"),
    appDataDir: join(dirs.data, APP_ID),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

// The environment the app runs in: nothing of the caller's desktop session leaks in.
export function appEnv({ home, display, busAddress, extra = {} }) {
  const env = {
    PATH: `${home.bin}:${process.env.PATH ?? "/usr/local/bin:/usr/bin:/bin"}`,
    HOME: home.home,
    XDG_CONFIG_HOME: home.config,
    XDG_DATA_HOME: home.data,
    XDG_CACHE_HOME: home.cache,
    XDG_STATE_HOME: home.state,
    XDG_RUNTIME_DIR: home.runtime,
    NO_AT_BRIDGE: "1",
    LANG: process.env.LANG ?? "C.UTF-8",
    ...extra,
  };
  if (display) env.DISPLAY = display;
  if (busAddress) env.DBUS_SESSION_BUS_ADDRESS = busAddress;
  return env;
}

// Starts the app as our child. `stderr()` returns what it wrote so far.
export function launchApp(env, args = []) {
  const child = spawn(APP_BIN, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (d) => (stdout += d));
  child.stderr.on("data", (d) => (stderr += d));
  child.on("error", (err) => (stderr += `spawn failed: ${err}`));
  return { child, pid: child.pid, stdout: () => stdout, stderr: () => stderr, stop: () => stopProcess(child) };
}

// A launcher that WebKitWebDriver starts as its browser: it runs the app, and records the
// app's pid and, when it ends, its exit status, so a test can check how the app ended.
function writeLauncher(home, bin = APP_BIN) {
  const dir = join(home.root, "launcher");
  mkdirSync(dir, { recursive: true });
  const path = join(dir, "corvane-under-driver");
  const pidFile = join(dir, "app.pid");
  const exitFile = join(dir, "app.exit");
  const errFile = join(dir, "app.stderr");
  // A second launch in the same home must not read the first one's pid or exit status.
  for (const f of [pidFile, exitFile]) rmSync(f, { force: true });
  writeFileSync(
    path,
    `#!/bin/sh
"${bin}" "$@" 2>>"${errFile}" &
app=$!
echo "$app" > "${pidFile}.tmp" && mv "${pidFile}.tmp" "${pidFile}"
trap 'kill -TERM "$app" 2>/dev/null' TERM INT
wait "$app"
status=$?
echo "$status" > "${exitFile}.tmp" && mv "${exitFile}.tmp" "${exitFile}"
exit "$status"
`,
    { mode: 0o755 },
  );
  return {
    path,
    pid: () => (existsSync(pidFile) ? Number(readFileSync(pidFile, "utf8")) : null),
    exitStatus: () => (existsSync(exitFile) ? Number(readFileSync(exitFile, "utf8")) : null),
    stderr: () => (existsSync(errFile) ? readFileSync(errFile, "utf8") : ""),
  };
}

// Before a new run in a home: the last run of the app there, and its WebKit processes, have
// ended. A copy still quitting would take the launch as a second instance (and end it with
// 0), and a network process still closing the web storage would race the new one for it.
export async function waitForHomeIdle(home) {
  try {
    await waitFor(() => appProcessesOf(home.runtime).length === 0, { timeoutMs: quitGraceMs * 2, intervalMs: 100 });
  } catch {
    throw new Error(`the last run in ${home.root} has not ended: pids ${appProcessesOf(home.runtime).join(", ")}`);
  }
}

// One desktop for a test file: Xvfb (bare unless `windowManager` asks for openbox), a session
// bus, a home.
export async function startDesktop({ width = 1920, height = 1200, label, windowManager = false } = {}) {
  const cleanups = [];
  const desktop = {
    xvfb: null,
    bus: null,
    async stop() {
      for (const fn of cleanups.reverse()) {
        try {
          await fn();
        } catch {
          /* keep stopping the rest */
        }
      }
      cleanups.length = 0;
    },
    defer(fn) {
      cleanups.push(fn);
    },
  };
  try {
    desktop.xvfb = await startXvfb({ width, height });
    cleanups.push(() => desktop.xvfb.stop());
    if (windowManager) {
      const wm = await startWindowManager(desktop.xvfb.display);
      cleanups.push(() => wm.stop());
    }
    desktop.bus = await startSessionBus();
    cleanups.push(() => desktop.bus.stop());
  } catch (err) {
    await desktop.stop();
    throw err;
  }
  // A private home per call; removed with the desktop.
  desktop.newHome = (name = label ?? "app") => {
    const home = makeHome(name);
    cleanups.push(() => home.remove());
    return home;
  };
  desktop.env = (home, extra) => appEnv({ home, display: desktop.xvfb.display, busAddress: desktop.bus.address, extra });
  // Starts the app directly; it is stopped with the desktop if the test has not ended it.
  desktop.launch = (home, { args = [], extra } = {}) => {
    const app = launchApp(desktop.env(home, extra), args);
    cleanups.push(() => app.stop());
    return app;
  };
  // Starts WebKitWebDriver and, through it, the app; resolves once the page has its bridge.
  // `bin`: another executable than the build's (a copy that an update may replace).
  desktop.launchUnderDriver = async (home, { extra, bin } = {}) => {
    await waitForHomeIdle(home);
    const env = desktop.env(home, { CORVANE_ALLOW_AUTOMATION: "1", ...extra });
    const launcher = writeLauncher(home, bin);
    const driver = await startDriver({ env });
    cleanups.push(() => driver.stop());
    cleanups.push(() => stopPid(launcher.pid()));
    let session;
    try {
      // If the app dies before it connects, the driver would wait for it a long time.
      let watching = true;
      const appDied = waitFor(() => !watching || launcher.exitStatus() !== null, { timeoutMs: 120_000, intervalMs: 100 })
        .then(() => {
          if (watching) throw new Error(`the app exited with status ${launcher.exitStatus()} before the session started`);
        });
      try {
        session = await Promise.race([Session.create(driver, { binary: launcher.path }), appDied]);
      } finally {
        watching = false;
      }
    } catch (err) {
      throw new Error(`${err.message}\n--- driver:\n${driver.log()}\n--- app:\n${launcher.stderr()}`);
    }
    cleanups.push(() => session.delete());
    await waitForBridge(session);
    return {
      session,
      driver,
      appPid: launcher.pid,
      exitStatus: launcher.exitStatus,
      stderr: launcher.stderr,
      // Waits (bounded) for the app to end; resolves its exit status.
      waitForExit: async (timeoutMs = quitGraceMs) => {
        const ended = await waitFor(() => (launcher.exitStatus() !== null ? { status: launcher.exitStatus() } : null), {
          timeoutMs,
          what: "the app to exit",
        });
        return ended.status;
      },
    };
  };
  return desktop;
}

export { exitWithin };
