// Exits 0 when desktop/web/node_modules holds what package-lock.json asks for: npm's own
// record of the installed tree (node_modules/.package-lock.json) names every locked package
// at its locked version (optional ones may be absent) and each recorded package is on disk.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const web = process.argv[2];
const read = (file) => JSON.parse(readFileSync(join(web, file), "utf8"));

function current() {
  let lock, installed;
  try {
    lock = read("package-lock.json").packages;
    installed = read("node_modules/.package-lock.json").packages;
  } catch {
    return false;
  }
  for (const [path, wanted] of Object.entries(lock)) {
    if (path === "") continue;
    const got = installed[path];
    if (!got) {
      if (wanted.optional) continue; // another platform's binary
      return false;
    }
    if (got.version !== wanted.version) return false;
  }
  return Object.keys(installed).every((path) => path in lock && existsSync(join(web, path)));
}

process.exit(current() ? 0 : 1);
