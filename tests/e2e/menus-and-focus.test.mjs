// Menus and the text box's focus under real X input on the running app: a click aimed at the
// text box while the permission menu is open only closes the menu, Escape closes either
// composer menu, and "New chat" (its button or Ctrl+N) leaves the focus in the text box, so
// what the user types next lands there.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { APP_TITLE } from "./app-session.mjs";
import { startSignedIn } from "./signed-in-app.mjs";
import { waitForWindow, windowInfo } from "./x11.mjs";
import { run } from "./process-utils.mjs";

let s;
let windowId;

before(async () => {
  s = await startSignedIn({ label: "menus-and-focus" });
  windowId = await waitForWindow(s.desktop.xvfb.display, APP_TITLE);
});
after(async () => {
  await s?.desktop.stop();
});

const xdotool = async (...args) => {
  const r = await run("xdotool", args, { env: { ...process.env, DISPLAY: s.desktop.xvfb.display } });
  assert.equal(r.code, 0, r.stderr);
};

// A point of an element in root coordinates: the window has no frame, so the page starts at
// the window's corner. `fx`, `fy`: where inside the element, as fractions of its size.
async function pointOf(css, { fx = 0.5, fy = 0.5 } = {}) {
  const box = await s.page(
    `const b = document.querySelector(arguments[0])?.getBoundingClientRect();
     return b ? { x: b.left + b.width * arguments[1], y: b.top + b.height * arguments[2] } : null;`,
    css, fx, fy,
  );
  assert.ok(box, `${css} is on the page`);
  const win = await windowInfo(s.desktop.xvfb.display, windowId);
  return { x: Math.round(win.x + box.x), y: Math.round(win.y + box.y) };
}

async function click(point) {
  await xdotool("mousemove", String(point.x), String(point.y), "click", "1");
}

const shown = (css) => s.page(`return document.querySelector(arguments[0]) !== null;`, css);
const waitShown = (css, yes = true) =>
  s.waitInPage(`return (document.querySelector(${JSON.stringify(css)}) !== null) === ${yes};`, `${css} ${yes ? "shown" : "gone"}`, 30_000);
const focusedIsTextBox = () => s.page(`return document.activeElement === document.querySelector(".composer textarea");`);

describe("composer menus", () => {
  it("a click on the text box while the permission menu is open only closes the menu", async () => {
    await click(await pointOf(".composer-perm"));
    await waitShown(".perm-menu");
    // Where the menu's last entry ("Full access") hung over the text box when it opened from
    // the picker itself: the right half of the text box.
    const aimed = await pointOf(".composer textarea", { fx: 0.75 });
    const menu = await s.page(`const b = document.querySelector(".perm-menu").getBoundingClientRect(); return { top: b.top, bottom: b.bottom };`);
    await click(aimed);
    await waitShown(".perm-menu", false);
    assert.equal(await s.page(`return document.querySelector(".composer-perm").className;`), "composer-perm is-ask");
    assert.equal(await s.page(`return localStorage.getItem("cv.permission");`), "ask");
    assert.ok(menu.bottom <= (await s.page(`return document.querySelector(".composer").getBoundingClientRect().top;`)),
      "the open menu leaves the text box uncovered");
    // The menu is closed: the next click is the text box's.
    await click(aimed);
    await s.waitInPage(`return document.activeElement === document.querySelector(".composer textarea");`, "the text box focused");
  });

  for (const [name, button, menu] of [
    ["model", ".model-pick", ".model-menu"],
    ["permission", ".composer-perm", ".perm-menu"],
  ]) {
    it(`Escape closes the ${name} menu`, async () => {
      await click(await pointOf(button));
      await waitShown(menu);
      await xdotool("key", "Escape");
      await waitShown(menu, false);
      assert.equal(await shown(".menu"), false);
    });
  }
});

describe("new chat", () => {
  it("its button and Ctrl+N put the focus in the text box, and typing lands there", async () => {
    await click(await pointOf(".threads-new"));
    await s.waitInPage(`return document.activeElement === document.querySelector(".composer textarea");`, "the text box focused after the button");
    await xdotool("type", "--delay", "20", "halo");
    await s.waitInPage(`return document.querySelector(".composer textarea").value === "halo";`, "the typed text in the text box");

    await click(await pointOf(".threads-search input"));
    assert.equal(await focusedIsTextBox(), false);
    await xdotool("key", "ctrl+n");
    await s.waitInPage(`return document.activeElement === document.querySelector(".composer textarea");`, "the text box focused after Ctrl+N");
  });
});
