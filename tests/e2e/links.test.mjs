// Links that leave the app go to the system's opener (xdg-open); the page never navigates.
// A stand-in xdg-open first on PATH records each address it is given.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, APP_TITLE } from "./app-session.mjs";
import { findWindows } from "./x11.mjs";
import { installOpenerStandIn } from "./opener-stand-in.mjs";

let desktop;
let app;
let opener;

before(async () => {
  desktop = await startDesktop({ label: "links" });
  const home = desktop.newHome("links");
  opener = installOpenerStandIn(home);
  app = await desktop.launchUnderDriver(home);
  // Keep a native message box from ever blocking the page.
  await app.session.execute("window.alert = () => {}; window.confirm = () => true;");
});
after(async () => {
  await desktop?.stop();
});

const opened = () => opener.opened();

// Adds an anchor to the page and clicks it the way the page would see a user's click.
function clickLink(attrs, { cancelFirst = false, ...mouse } = {}) {
  return app.session.execute(
    `const [attrs, mouse, cancelFirst] = arguments;
     const a = document.createElement("a");
     for (const [k, v] of Object.entries(attrs)) a.setAttribute(k, v);
     a.textContent = "link";
     document.body.appendChild(a);
     if (cancelFirst) a.addEventListener("click", (e) => e.preventDefault());
     const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...mouse, view: window });
     const notCancelled = a.dispatchEvent(event);
     a.remove();
     return notCancelled;`,
    [attrs, mouse, cancelFirst],
  );
}

const waitForOpened = (url) => opener.waitForOpened(url);

it("a target=_blank https link goes to xdg-open as one argument and the page stays put", async () => {
  const url = "https://example.invalid/x?q=a b&r=$(touch /tmp/nope)";
  const notCancelled = await clickLink({ href: url, target: "_blank" });
  assert.equal(notCancelled, false, "the link script cancels the click's own action");
  const expected = new URL(url).href;
  await waitForOpened(expected);
  assert.deepEqual(opener.calls(), [{ count: 1, url: expected }]);
  assert.equal(await app.session.url(), "corvane://localhost/");
  assert.equal(await app.session.execute("return document.location.href;"), "corvane://localhost/");
  assert.equal((await findWindows(desktop.xvfb.display, APP_TITLE)).length, 1, "no second window");
});

it("hands over mailto and tel links, Ctrl- and Shift-clicked links, links under <base target=_blank> and _blank in any case, nothing else", async () => {
  const before = opened().length;
  // Not for the opener: schemes outside the list, a plain click, a click already cancelled.
  await clickLink({ href: "javascript:void(0)", target: "_blank" });
  await clickLink({ href: "file:///etc/passwd", target: "_blank" });
  await clickLink({ href: "https://example.invalid/cancelled", target: "_blank" }, { cancelFirst: true });
  await clickLink({ href: "#section" }); // same-page anchor, no target
  // Meta or Alt held, or not the primary button: left to the page.
  await clickLink({ href: "https://example.invalid/meta", target: "_blank" }, { metaKey: true });
  await clickLink({ href: "https://example.invalid/alt", target: "_blank" }, { altKey: true });
  await clickLink({ href: "https://example.invalid/middle", target: "_blank" }, { button: 1 });
  // For the opener.
  await clickLink({ href: "mailto:someone@example.invalid", target: "_blank" });
  await clickLink({ href: "https://example.invalid/ctrl" }, { ctrlKey: true });
  await clickLink({ href: "tel:+6221555", target: "_blank" }, { shiftKey: true });
  // The keyword is matched without regard to case.
  await clickLink({ href: "https://example.invalid/upper", target: "_BLANK" });
  await app.session.execute(
    `const b = document.createElement("base"); b.setAttribute("target", "_Blank"); b.id = "cv-e2e-base";
     document.head.appendChild(b);`,
  );
  try {
    await clickLink({ href: "https://example.invalid/base" });
    // An anchor's own target, even an empty one, wins over the base element's.
    await clickLink({ href: "https://example.invalid/own-empty-target", target: "" });
    await clickLink({ href: "https://example.invalid/own-self-target", target: "_self" });
  } finally {
    await app.session.execute("document.getElementById('cv-e2e-base')?.remove();");
  }
  // A refused click leaves no trace to wait for. The host hands clicks over in order, so
  // once a link clicked after all of them has reached the opener, a wrong launch would have.
  await clickLink({ href: "https://example.invalid/marker", target: "_blank" });
  await waitForOpened("https://example.invalid/marker");
  const expected = [
    "https://example.invalid/base",
    "https://example.invalid/ctrl",
    "https://example.invalid/marker",
    "https://example.invalid/upper",
    "mailto:someone@example.invalid",
    "tel:+6221555",
  ];
  for (const u of expected) {
    await waitForOpened(u);
  }
  const urls = opened().slice(before).sort();
  assert.deepEqual(urls, expected);
  assert.match(await app.session.url(), /^corvane:\/\/localhost\/(#section)?$/);
});

it("open_url from the page follows the opener's scope", async () => {
  assert.deepEqual(await app.session.invoke("plugin:opener|open_url", { url: "https://example.invalid/direct" }), {
    ok: true,
    value: null,
  });
  await waitForOpened("https://example.invalid/direct");
  const refused = await app.session.invoke("plugin:opener|open_url", { url: "file:///etc/passwd" });
  assert.equal(refused.ok, false, "a file: address is outside the scope");
  assert.ok(!opened().some((u) => u.startsWith("file:")), "and never reached xdg-open");
});
