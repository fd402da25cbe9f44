// Entry: `node tests/fake-service [--port N [--or-free-port]] [--auto-approve] [--prefix P]
// [--sessions FILE]` serves until interrupted; tests import `startFakeService` instead.
import { realpathSync } from "node:fs";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { startFakeService } from "./server.js";

export { startFakeService };

function portArgument(argv) {
  const index = argv.indexOf("--port");
  if (index === -1) return 0;
  const port = Number(argv[index + 1]);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error("--port needs a number from 0 to 65535");
  return port;
}

function prefixArgument(argv) {
  const index = argv.indexOf("--prefix");
  return index === -1 ? "" : String(argv[index + 1] ?? "");
}

function valueOf(argv, flag) {
  const index = argv.indexOf(flag);
  return index === -1 ? undefined : argv[index + 1];
}

// The given port, or with --or-free-port any free one when it is taken.
async function start(argv, options) {
  const port = portArgument(argv);
  try {
    return await startFakeService({ ...options, port });
  } catch (error) {
    if (error?.code !== "EADDRINUSE" || port === 0 || !argv.includes("--or-free-port")) throw error;
    return startFakeService({ ...options, port: 0 });
  }
}

function startedDirectly() {
  if (!process.argv[1]) return false;
  const self = fileURLToPath(import.meta.url);
  const entry = realpathSync(process.argv[1]);
  return entry === self || entry === dirname(self);
}

if (startedDirectly()) {
  const autoApprove = process.argv.includes("--auto-approve");
  const service = await start(process.argv, {
    prefix: prefixArgument(process.argv),
    autoApprove,
    sessionsFile: valueOf(process.argv, "--sessions"),
  });
  console.log(service.url);
  const stop = () => service.close().then(() => process.exit(0));
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
}
