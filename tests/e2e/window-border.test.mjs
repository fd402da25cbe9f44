// The 4 px strip around the page that resizes the frameless window takes the page's background
// colour in both themes, read from a capture of the whole screen.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { startDesktop, APP_TITLE, REPO_ROOT } from "./app-session.mjs";
import { waitForWindow, windowInfo } from "./x11.mjs";
import { waitFor } from "./process-utils.mjs";
import { readPng } from "./png.mjs";

const SHOTS = join(REPO_ROOT, "build", "screenshots");

let desktop;
before(async () => {
  desktop = await startDesktop({ label: "window-border" });
});
after(async () => {
  await desktop?.stop();
});

const hex = (text) => [1, 3, 5].map((i) => parseInt(text.trim().slice(i, i + 2), 16));
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);

it("the resize border follows the page's theme, dark and light", async () => {
  const app = await desktop.launchUnderDriver(desktop.newHome("window-border"));
  const page = (script, ...args) => app.session.execute(script, args);
  await waitFor(() => page(`return document.querySelector(".login-card") !== null;`), { timeoutMs: 30_000, what: "the sign-in screen" });
  const win = await windowInfo(desktop.xvfb.display, await waitForWindow(desktop.xvfb.display, APP_TITLE));

  // Points inside the strip on the left, right and bottom edges.
  const strip = [
    [win.x + 1, win.y + (win.height >> 1)],
    [win.x + win.width - 2, win.y + (win.height >> 1)],
    [win.x + (win.width >> 1), win.y + win.height - 2],
  ];
  const capture = async () => {
    const shot = await app.session.invoke("screen_capture", {});
    assert.equal(shot.ok, true, JSON.stringify(shot));
    return { path: shot.value.path, image: readPng(shot.value.path) };
  };
  const borderIn = async (theme) => {
    await waitFor(() => page(`return document.documentElement.getAttribute("data-theme") === arguments[0];`, theme), {
      what: `the ${theme} theme`,
    });
    const background = hex(await page(`return getComputedStyle(document.documentElement).getPropertyValue("--bg");`));
    let seen = [];
    // The host hears of the switch through the bridge; wait for its repaint.
    const shot = await waitFor(
      async () => {
        const c = await capture();
        seen = strip.map(([x, y]) => c.image.at(x, y));
        return seen.every((p) => near(p, background)) ? c : null;
      },
      { timeoutMs: 20_000, intervalMs: 250, what: `a ${theme} border` },
    ).catch(() => assert.fail(`the border shows ${JSON.stringify(seen)}, the ${theme} page ${JSON.stringify(background)}`));
    mkdirSync(SHOTS, { recursive: true });
    copyFileSync(shot.path, join(SHOTS, `window-border-${theme}.png`));
  };

  await borderIn("dark");
  await page(`localStorage.setItem("cv.theme", "light"); location.reload();`);
  await borderIn("light");
});
