// A stand-in for the system's opener: an xdg-open first on the home's PATH that records each
// call (how many arguments, and the first) in a log beside the home's bin folder. The log's
// place comes from the script's own location, so no path is written into the script.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor } from "./process-utils.mjs";

const SCRIPT = `#!/bin/sh
printf '%s\\t%s\\n' "$#" "$1" >> "$(dirname "$0")/../xdg-open.log"
exit 0
`;

export function installOpenerStandIn(home) {
  writeFileSync(join(home.bin, "xdg-open"), SCRIPT, { mode: 0o755 });
  const log = join(home.bin, "..", "xdg-open.log");
  // Every call so far, oldest first: { count, url }.
  const calls = () =>
    existsSync(log)
      ? readFileSync(log, "utf8")
          .split("\n")
          .filter(Boolean)
          .map((line) => {
            const [count, url] = line.split("\t");
            return { count: Number(count), url };
          })
      : [];
  const opened = () => calls().map((c) => c.url);
  const waitForOpened = (url) =>
    waitFor(() => opened().includes(url), { timeoutMs: 60_000, what: `xdg-open ${url}` });
  return { calls, opened, waitForOpened };
}
