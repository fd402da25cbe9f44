// Pictures of the page for people to look at, in build/screenshots/. WebKit's snapshot is the
// last frame it drew, and on a busy machine a change made a moment ago may not be drawn yet:
// each picture waits out the page's own settling (fade-ins, scrolling), then for two frames
// drawn after it, so the picture shows what the page holds.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { REPO_ROOT } from "./app-session.mjs";
import { sleep } from "./process-utils.mjs";

export const SHOTS = join(REPO_ROOT, "build", "screenshots");

export async function saveScreenshot(session, name, { settleMs = 500 } = {}) {
  await sleep(settleMs);
  await session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
  const png = await session.cmd("GET", "/screenshot");
  mkdirSync(SHOTS, { recursive: true });
  const file = join(SHOTS, name.endsWith(".png") ? name : name + ".png");
  writeFileSync(file, Buffer.from(png, "base64"));
  return file;
}
