// Sign-in on a desktop whose browser cannot be opened: the card keeps the code and says so,
// shows the approval address to open anywhere, and an approval from elsewhere signs the app in.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startDesktop } from "./app-session.mjs";
import { saveScreenshot } from "./screenshots.mjs";
import { waitFor } from "./process-utils.mjs";
import { startKeyring } from "./keyring.mjs";
import { startFakeService } from "../fake-service/index.js";

let desktop;
let service;

before(async () => {
  desktop = await startDesktop({ label: "sign-in-no-browser" });
  service = await startFakeService({ port: 0 });
});
after(async () => {
  await service?.close();
  await desktop?.stop();
});

it("a browser that cannot be opened leaves the code and the address on the card, and an approval still signs in", async () => {
  const home = desktop.newHome("sign-in-no-browser");
  // The only opener on PATH fails, as on a desktop without a browser.
  writeFileSync(join(home.bin, "xdg-open"), "#!/bin/sh\nexit 3\n", { mode: 0o755 });
  await startKeyring(desktop.env(home));
  const app = await desktop.launchUnderDriver(home);
  const page = (script, ...args) => app.session.execute(script, args);
  const waitInPage = (script, what, timeoutMs = 30_000) => waitFor(() => page(script), { timeoutMs, intervalMs: 100, what });

  await waitInPage(`return document.querySelector(".login-card") !== null;`, "the sign-in screen");
  await page(`localStorage.setItem("cv.lang", "en"); localStorage.setItem("cv.theme", "light"); location.reload();`);
  await waitInPage(`return document.querySelector(".login-card h2")?.textContent === "Connect this device";`, "the reloaded sign-in screen");
  await page(
    `const input = document.querySelector(".field input");
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, arguments[0]);
     input.dispatchEvent(new Event("input", { bubbles: true }));
     document.querySelector(".login-action").click();`,
    service.url,
  );
  await waitInPage(`return document.querySelector(".browser-failed") !== null;`, "the browser failure on the card");
  const card = await page(
    `return {
       card: document.querySelector(".login-card").textContent,
       address: document.querySelector(".verification-url").textContent,
       code: document.querySelector(".device-code span").textContent,
       waiting: document.querySelector(".login-wait").textContent,
     };`,
  );
  // One word on the browser: it could not be opened, and nothing says it is open or that
  // the sign-in did not start.
  assert.match(card.card, /Your browser could not be opened\./);
  assert.doesNotMatch(card.card, /Your browser is open|Could not start sign-in/);
  assert.match(card.waiting, /Waiting for approval/);
  const approvalPage = await fetch(card.address).then((r) => r.text());
  assert.ok(approvalPage.includes(card.code), "the shown address is the approval page of the shown code");

  await saveScreenshot(app.session, "sign-in-no-browser-light-en.png");

  // Polls answered while the address shows leave it there.
  const polls = service.control.log("/api/desktop/token").length;
  await waitFor(() => service.control.log("/api/desktop/token").length >= polls + 2, { timeoutMs: 30_000, what: "two more polls" });
  assert.match(await page(`return document.querySelector(".browser-failed")?.textContent ?? "";`), /\/device\?code=/);

  await fetch(service.url + "/device/approve", {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: "code=" + encodeURIComponent(card.code),
  });
  await waitInPage(`return document.querySelector(".app .sidebar") !== null;`, "the main screen after the approval");
});
