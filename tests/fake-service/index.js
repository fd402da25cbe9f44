// Entry: `node tests/fake-service [--port N] [--auto-approve]` serves until interrupted; tests
// import `startFakeService` instead.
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

function startedDirectly() {
  if (!process.argv[1]) return false;
  const self = fileURLToPath(import.meta.url);
  const entry = realpathSync(process.argv[1]);
  return entry === self || entry === dirname(self);
}

if (startedDirectly()) {
  const autoApprove = process.argv.includes("--auto-approve");
  const service = await startFakeService({ port: portArgument(process.argv), prefix: prefixArgument(process.argv), autoApprove });
  console.log(service.url);
  const stop = () => service.close().then(() => process.exit(0));
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
}
