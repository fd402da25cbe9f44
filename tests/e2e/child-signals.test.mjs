// The host ignores SIGPIPE and SIGXFSZ (a failed write answers with its error instead of
// ending the app), and every child it starts gets the default dispositions and an empty
// signal mask back: the shell of shell_run and the system opener.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startDesktop } from "./app-session.mjs";
import { waitFor } from "./process-utils.mjs";

const SIGPIPE = 13;
const SIGXFSZ = 25;

let desktop;
let app;
let openerStatus;

before(async () => {
  desktop = await startDesktop({ label: "signals" });
  const home = desktop.newHome("signals");
  openerStatus = join(home.root, "xdg-open.status");
  // The stand-in opener records its own signal lines.
  writeFileSync(
    join(home.bin, "xdg-open"),
    `#!/bin/sh\ngrep -E '^Sig(Ign|Blk):' /proc/$$/status > "${openerStatus}.tmp" && mv "${openerStatus}.tmp" "${openerStatus}"\n`,
    { mode: 0o755 },
  );
  app = await desktop.launchUnderDriver(home);
});
after(async () => {
  await desktop?.stop();
});

// "SigIgn:\t0000000000001000\n..." -> { SigIgn: 0x1000n, SigBlk: 0n }
function signalMasks(text) {
  const masks = {};
  for (const line of text.split("\n")) {
    const m = /^(Sig\w+):\s*([0-9a-f]+)$/.exec(line);
    if (m) masks[m[1]] = BigInt(`0x${m[2]}`);
  }
  return masks;
}

const bit = (sig) => 1n << BigInt(sig - 1);
// glibc's posix_spawn leaves its two internal signals (32 and 33, below SIGRTMIN) ignored in
// every child, whatever it is asked; no program can use them, so they are not counted.
const GLIBC_INTERNAL = bit(32) | bit(33);
const childMasks = (text) => {
  const m = signalMasks(text);
  return { SigBlk: m.SigBlk, SigIgn: m.SigIgn & ~GLIBC_INTERNAL };
};

it("the host ignores SIGPIPE and SIGXFSZ; the shell it starts has defaults and no mask", async () => {
  // $PPID is the host itself; the second file is the command run by the shell.
  const r = await app.session.invoke("shell_run", {
    command: "grep -E '^Sig(Ign|Blk):' /proc/$PPID/status; echo; grep -E '^Sig(Ign|Blk):' /proc/self/status",
  });
  assert.equal(r.ok, true, `rejected: ${r.error}`);
  const [hostPart, childPart] = r.value.stdout.split("\n\n");
  const host = signalMasks(hostPart);
  assert.equal(host.SigIgn & bit(SIGPIPE), bit(SIGPIPE), "host ignores SIGPIPE");
  assert.equal(host.SigIgn & bit(SIGXFSZ), bit(SIGXFSZ), "host ignores SIGXFSZ");
  assert.deepEqual(childMasks(childPart), { SigBlk: 0n, SigIgn: 0n });
});

it("the system opener starts with default dispositions and no mask", async () => {
  const r = await app.session.invoke("plugin:opener|open_url", { url: "https://example.invalid/signals" });
  assert.equal(r.ok, true, `rejected: ${r.error}`);
  await waitFor(() => existsSync(openerStatus), { timeoutMs: 60_000, what: "the opener's record" });
  assert.deepEqual(childMasks(readFileSync(openerStatus, "utf8")), { SigBlk: 0n, SigIgn: 0n });
});
