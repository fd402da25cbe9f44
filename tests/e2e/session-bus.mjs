// A private D-Bus session bus, so nothing the app or WebKit does on the bus reaches (or
// autolaunches) one outside the test.
import { spawn } from "node:child_process";
import { waitFor, stopProcess } from "./process-utils.mjs";

export async function startSessionBus() {
  const child = spawn("dbus-daemon", ["--session", "--nofork", "--nopidfile", "--print-address=1"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let out = "";
  let err = "";
  child.stdout.on("data", (d) => (out += d));
  child.stderr.on("data", (d) => (err += d));
  try {
    const address = await waitFor(
      () => {
        if (child.exitCode !== null) throw new Error(`dbus-daemon exited: ${err}`);
        const line = out.split("\n")[0];
        return out.includes("\n") && line ? line.trim() : null;
      },
      { timeoutMs: 60_000, what: "the session bus address" },
    );
    return { address, process: child, stop: () => stopProcess(child) };
  } catch (e) {
    await stopProcess(child);
    throw e;
  }
}
