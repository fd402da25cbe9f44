// A service address with a path prefix ("https://host/pfx/") must keep the prefix
// for every call: sign-in, refresh, account, catalog and chat.
import { afterAll, beforeAll, expect, test } from "vitest";
import { startFakeService, type FakeService } from "../../../../tests/fake-service/index.js";
import { createDeviceSignIn } from "./device-sign-in";
import { ServiceClient } from "./service-client";
import { normalizeBaseUrl } from "./session-store";
import { newAssistantMessage, newThread, newUserMessage } from "../run/records";
import type { DeviceSession } from "./wire-types";

let service: FakeService;
beforeAll(async () => {
  service = await startFakeService({ prefix: "/pfx/" });
});
afterAll(() => service.close());

test("the prefixed service answers only beneath its prefix", async () => {
  expect(service.url).toMatch(/\/pfx$/);
  const root = service.url.replace(/\/pfx$/, "");
  expect((await fetch(root + "/v1/models")).status).toBe(404);
  expect((await fetch(service.url + "x/v1/models")).status).toBe(404);
  expect((await fetch(service.url + "/v1/models")).status).toBe(401);
});

test("every call of a signed-in device goes through the prefix", async () => {
  service.control.reset();
  const base = normalizeBaseUrl("  " + service.url + "/ ");
  const signIn = createDeviceSignIn(base);
  const code = await signIn.start();
  expect(code.verificationUrl.startsWith(service.url + "/")).toBe(true);
  service.control.approve(code.userCode);
  const outcome = await signIn.poll(code);
  expect(outcome.status).toBe("ok");
  const session = (outcome as { session: DeviceSession }).session;

  const client = new ServiceClient(base, { ...session, expiresAt: Date.now() - 1 });
  await client.me();
  await client.models();
  service.control.enqueue("chat", { content: "Halo dari prefiks" });
  const thread = newThread("auto", "corvane-large");
  thread.messages.push(newUserMessage("Halo", "auto", "corvane-large"), newAssistantMessage("auto", "corvane-large"));
  const result = await client.streamChat(thread, "ask", "corvane-large", { onDelta: () => {} });
  expect(result.content).toBe("Halo dari prefiks");

  const paths = service.control.log().map((entry) => entry.path);
  expect(paths).toEqual([
    "/pfx/api/desktop/start",
    "/pfx/api/desktop/token",
    "/pfx/api/desktop/refresh",
    "/pfx/api/desktop/me",
    "/pfx/v1/models",
    "/pfx/v1/chat/completions",
  ]);
});
