// An unlocked gnome-keyring (Secret Service) on a test's private session bus, so the app can
// keep its session in the OS credential store. The daemon ends with the bus.
import { spawnSync } from "node:child_process";
import { waitFor } from "./process-utils.mjs";

export async function startKeyring(env, password = "corvane-test") {
  const started = spawnSync("gnome-keyring-daemon", ["--unlock", "--components=secrets", "--daemonize"], {
    env,
    input: password,
    stdio: ["pipe", "ignore", "pipe"],
  });
  if (started.status !== 0) throw new Error(`gnome-keyring-daemon failed: ${started.stderr}`);
  // --daemonize can return before the daemon owns its name; a client that came first would
  // have the bus start a second, locked keyring.
  await waitFor(
    () => {
      const asked = spawnSync(
        "dbus-send",
        ["--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
          "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
        { env, encoding: "utf8" },
      );
      return asked.stdout.includes("boolean true");
    },
    { timeoutMs: 60_000, intervalMs: 50, what: "the keyring on the bus" },
  );
}
