// The app on a private desktop, signed in to a stand-in service and showing its main screen:
// the session goes into the keyring on the test's bus, the service address and preferences
// into web storage, then the page starts again. Also the page-side helpers that drive it.
import assert from "node:assert/strict";
import { startDesktop } from "./app-session.mjs";
import { waitForBridge } from "./webdriver-client.mjs";
import { waitFor } from "./process-utils.mjs";
import { startKeyring } from "./keyring.mjs";
import { startFakeService } from "../fake-service/index.js";

export const visionModel = {
  id: "vision-1",
  display_name: "Vision One",
  corvane: { context_window: 128000, credits_per_1m_input: 100, credits_per_1m_output: 200, capabilities: ["vision"] },
};

export async function startSignedIn({ label, width = 1440, height = 960, storage = {}, homeSetup = () => {}, extra }) {
  const service = await startFakeService({ port: 0 });
  service.control.setModels([visionModel]);
  const session = service.control.seedSession({ user: { id: "u1", email: "dewi@example.com", name: "Dewi Lestari" } });
  const desktop = await startDesktop({ label, width, height });
  desktop.defer(() => service.close());
  const home = desktop.newHome(label);
  homeSetup(home);
  await startKeyring(desktop.env(home));
  const app = await desktop.launchUnderDriver(home, { extra });
  const driver = pageDriver(app.session, service);
  // The first page writes its preferences when it mounts; seeding before that could be
  // overwritten by its defaults, so wait until it has booted into the sign-in screen.
  await driver.waitInPage(`return document.querySelector(".login-card") !== null;`, "the sign-in screen", 30_000);
  const stored = await app.session.invoke("secret_set", { key: "session", value: JSON.stringify(session) });
  assert.equal(stored.ok, true, JSON.stringify(stored));
  await driver.page(
    `const [values] = arguments;
     for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
     location.reload();`,
    { "cv.baseUrl": service.url, "cv.lang": "en", ...storage },
  );
  await waitForBridge(app.session);
  await driver.waitInPage(`return document.querySelector(".composer textarea:not([disabled])") !== null;`, "the main screen", 30_000);
  return { desktop, home, app, service, ...driver };
}

export function pageDriver(session, service) {
  const page = (script, ...args) => session.execute(script, args);

  const waitInPage = async (script, what, timeoutMs = 60_000) => {
    try {
      return await waitFor(async () => page(script), { timeoutMs, intervalMs: 100, what });
    } catch (error) {
      const shown = await page(`return document.querySelector(".chat-scroll")?.innerText.slice(-1500) ?? "";`).catch(() => "");
      const asked = service.control.log("/v1/chat/completions").map((r) => r.body.slice(-160)).join("\n");
      throw new Error(`${error.message}\n--- the chat shows:\n${shown}\n--- chat requests:\n${asked}`);
    }
  };

  // The automation here cannot inject keys, so text goes in the way a person's typing reaches
  // React: the native value setter, then an input event, then Enter as a key-down.
  const send = async (text) => {
    await page(
      `const area = document.querySelector(".composer textarea");
       const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
       set.call(area, arguments[0]);
       area.dispatchEvent(new Event("input", { bubbles: true }));`,
      text,
    );
    await page(
      `document.querySelector(".composer textarea").dispatchEvent(
         new KeyboardEvent("keydown", { key: "Enter", code: "Enter", keyCode: 13, bubbles: true, cancelable: true }));`,
    );
  };

  const waitIdle = () => waitInPage(`return document.querySelector(".send-btn.stop") === null;`, "the run to end", 60_000);

  return { page, waitInPage, send, waitIdle };
}
