import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { startFakeService, type FakeService } from "../../../../tests/fake-service/index.js";
import { ApiError, apiErrorFromResponse, describeError, formatAmount } from "./api-error";
import { isSessionDue, ServiceClient } from "./service-client";
import { newAssistantMessage, newThread, newUserMessage } from "../run/records";
import { setCurrentLang } from "../../ui/lang/translate";
import type { Thread } from "../conversation";
import type { DeviceSession } from "./wire-types";

let service: FakeService;
beforeAll(async () => {
  service = await startFakeService();
});
afterAll(() => service.close());
beforeEach(() => {
  service.control.reset();
  setCurrentLang("en");
});
afterEach(() => setCurrentLang("id"));

const farFuture = "2099-01-01T00:00:00Z";

function clientFor(overrides: Partial<DeviceSession> = {}) {
  const seeded = service.control.seedSession();
  const sessions: DeviceSession[] = [];
  const client = new ServiceClient(service.url + "/", { ...seeded, expiresAt: farFuture, ...overrides }, (s) => sessions.push(s));
  return { client, sessions, seeded };
}

function chatThread(): Thread {
  const thread = newThread("auto", "corvane-large");
  thread.messages.push(newUserMessage("Halo", "auto", "corvane-large"), newAssistantMessage("auto", "corvane-large"));
  return thread;
}

const requests = (path: string) => service.control.log(path);

describe("token refresh", () => {
  test.each([
    [90_000, true],
    [90_001, false],
    [-5, true],
  ])("with %i ms left the session is due: %s", (left, due) => {
    const now = 1_700_000_000_000;
    expect(isSessionDue({ accessToken: "a", refreshToken: "r", deviceId: "d", expiresAt: now + left }, now)).toBe(due);
    expect(isSessionDue({ accessToken: "a", refreshToken: "r", deviceId: "d", expiresAt: new Date(now + left).toISOString() }, now)).toBe(due);
  });

  test("many concurrent 401s share one refresh and all go on with the new token", async () => {
    const { client, sessions, seeded } = clientFor();
    service.control.revokeAccess(seeded.deviceId);
    service.control.holdRefresh(4);
    const results = await Promise.all([client.me(), client.models(), client.me(), client.models()]);
    expect(results[0]).toMatchObject({ plan: { name: "Pro" } });
    expect(service.control.counts().refresh).toBe(1);
    expect(sessions).toHaveLength(1);
    expect(client.session).toBe(sessions[0]);
    expect(client.session.refreshToken).not.toBe(seeded.refreshToken);
    expect(client.session).toMatchObject({ deviceId: seeded.deviceId, user: seeded.user });
    const calls = service.control.log().filter((entry) => entry.path !== "/api/desktop/refresh");
    expect(calls).toHaveLength(8);
    for (const entry of calls.slice(0, 4)) expect(entry.headers.authorization).toBe("Bearer " + seeded.accessToken);
    for (const entry of calls.slice(4)) expect(entry.headers.authorization).toBe("Bearer " + client.session.accessToken);
    const refreshBody = JSON.parse(requests("/api/desktop/refresh")[0].body);
    expect(Object.keys(refreshBody)).toEqual(["deviceId", "refreshToken"]);
    expect(requests("/api/desktop/refresh")[0].headers.authorization).toBeUndefined();
  });

  test("a failed refresh fails every waiting caller alike and the next call tries again", async () => {
    const { client, sessions, seeded } = clientFor({ expiresAt: "not a date" });
    service.control.enqueue("refresh", { status: 401, json: { error: { message: "Revoked", code: "invalid_grant" } } });
    const outcomes = await Promise.allSettled([client.me(), client.models()]);
    expect(outcomes.map((o) => o.status)).toEqual(["rejected", "rejected"]);
    const [a, b] = outcomes.map((o) => (o as PromiseRejectedResult).reason);
    expect(a).toBe(b);
    expect(a).toMatchObject({ status: 401, message: "Revoked", code: "invalid_grant" });
    expect(describeError(a)).toBe("Session expired. Sign out and sign in again.");
    expect(client.session.refreshToken).toBe(seeded.refreshToken);
    expect(sessions).toHaveLength(0);
    expect(client.refreshing).toBeNull();
    await client.me();
    expect(service.control.counts().refresh).toBe(2);
  });

  test("an unreadable expiry refreshes before every call", async () => {
    const { client } = clientFor({ expiresAt: "soon" });
    service.control.configure({ tokenTtlMs: 60_000 }); // every new token is due at once
    await client.me();
    await client.models();
    expect(service.control.counts().refresh).toBe(2);
  });

  test("an abort ends the wait on a refresh, but the refresh still installs its session", async () => {
    const { client, sessions } = clientFor({ expiresAt: 0 });
    // Held until the service has refused one request: nothing else here is refused, so the
    // refresh waits for the release below however long the steps before it take.
    service.control.holdRefresh(1, 60_000);
    const controller = new AbortController();
    const chat = client.complete(chatThread(), "ask", "corvane-large", { signal: controller.signal });
    await vi.waitFor(() => expect(service.control.counts().refresh).toBe(1), { timeout: 30_000 });
    controller.abort();
    await expect(chat).rejects.toMatchObject({ name: "AbortError" });
    expect(sessions).toHaveLength(0);
    const refused = await fetch(service.url + "/api/desktop/me", { headers: { Authorization: "Bearer not-a-token" } });
    expect(refused.status).toBe(401);
    await client.refreshing;
    expect(sessions).toHaveLength(1);
    expect(requests("/v1/chat/completions")).toHaveLength(0);
  });
});

describe("retries", () => {
  test("a chat call answered 401 three times sends three requests and forces one refresh", async () => {
    const { client } = clientFor();
    service.control.enqueue("chat", { status: 401 }, { status: 401 }, { status: 401 });
    const error = await client.complete(chatThread(), "ask", "corvane-large", {}).catch((e) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error.status).toBe(401);
    expect(describeError(error)).toBe("Session expired. Sign out and sign in again.");
    expect(requests("/v1/chat/completions")).toHaveLength(3);
    expect(service.control.counts().refresh).toBe(1);
  });

  test("an account call in the same position sends two requests", async () => {
    const { client } = clientFor();
    service.control.enqueue("me", { status: 401 }, { status: 401 });
    await expect(client.me()).rejects.toMatchObject({ status: 401 });
    expect(requests("/api/desktop/me")).toHaveLength(2);
  });
});

describe("error mapping", () => {
  test.each([
    [402, { error: { message: "No credits", code: "insufficient" } }, "Not enough credits. Top up in the Corvane dashboard."],
    [429, { error: { message: "Slow down please" } }, "Slow down please"],
    [429, undefined, "Usage limit reached. Try again later."],
    [500, undefined, "Request failed (500)."],
    [403, { message: "Forbidden here" }, "Forbidden here"],
  ])("status %i with %j shows %j", async (status, json, text) => {
    const { client } = clientFor();
    service.control.enqueue("models", json === undefined ? { status, text: "<html>" } : { status, json });
    const error = await client.models().catch((e) => e);
    expect(error).toMatchObject({ name: "ApiError", status });
    expect(describeError(error)).toBe(text);
  });

  test.each([
    ['{"error":{"message":"M","code":"C"}}', "M", "C"],
    ['{"message":"M"}', "M", "http_error"],
    ['{"error":{"message":""},"message":"Fallback"}', "Fallback", "http_error"],
    ["not json", "Permintaan gagal (418).", "http_error"],
    ["[1,2]", "Permintaan gagal (418).", "http_error"],
  ])("apiErrorFromResponse(%s)", async (body, message, code) => {
    setCurrentLang("id");
    const error = await apiErrorFromResponse(new Response(body, { status: 418 }));
    expect([error.status, error.message, error.code]).toEqual([418, message, code]);
  });

  test.each([
    [new DOMException("stop", "AbortError"), ""],
    [new Error("boom"), "boom"],
    ["plain text", "Something went wrong."],
  ])("describeError(%s)", (failure, text) => {
    expect(describeError(failure)).toBe(text);
  });
});

describe("chat calls", () => {
  test("a plain call sends the documented body and headers and reads content and usage", async () => {
    const { client } = clientFor();
    service.control.enqueue("chat", { content: "Jawaban", usage: { prompt_tokens: 5, completion_tokens: 2, credits_milli: 40 } });
    const result = await client.complete(chatThread(), "plan", "corvane-small", { workspace: "C:\\proj" });
    expect(result).toEqual({ content: "Jawaban", usage: { inputTokens: 5, outputTokens: 2, creditsMilli: 40 } });
    const [entry] = requests("/v1/chat/completions");
    const body = JSON.parse(entry.body);
    expect(Object.keys(body)).toEqual(["model", "messages", "stream", "temperature", "max_tokens"]);
    expect(body).toMatchObject({ model: "corvane-small", stream: false, temperature: 0.4, max_tokens: 900 });
    expect(body.messages.map((m: { role: string }) => m.role)).toEqual(["system", "user"]);
    expect(entry.headers.authorization).toBe("Bearer " + client.session.accessToken);
    expect(entry.headers["content-type"]).toBe("application/json");
  });

  test("a 2xx plain answer that carries an error message is a 502 failure", async () => {
    const { client } = clientFor();
    service.control.enqueue("chat", { json: { error: { message: "Model overloaded" }, choices: [] } });
    const error = await client.complete(chatThread(), "ask", "m", {}).catch((e) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect([error.status, error.message, error.code]).toEqual([502, "Model overloaded", "error"]);
  });

  test("a plain answer without content or usage is empty, not a failure", async () => {
    const { client } = clientFor();
    service.control.enqueue("chat", { json: { choices: [{ message: { content: null } }] } });
    expect(await client.complete(chatThread(), "ask", "m", {})).toEqual({ content: "", usage: null });
  });

  test.each(["lf", "crlf", "cr"] as const)("a streamed answer framed with %s arrives whole", async (framing) => {
    const { client } = clientFor();
    service.control.enqueue("chat", { content: "Halo dari Corvane ✓", framing });
    const pieces: string[] = [];
    const result = await client.streamChat(chatThread(), "ask", "m", { onDelta: (p) => pieces.push(p), maxTokens: 77 });
    expect(result.content).toBe("Halo dari Corvane ✓");
    expect(pieces.length).toBeGreaterThan(1);
    expect(result.usage).toEqual({ inputTokens: 12, outputTokens: 8, creditsMilli: 25 });
    const body = JSON.parse(requests("/v1/chat/completions")[0].body);
    expect(body).toMatchObject({ stream: true, stream_options: { include_usage: true }, max_tokens: 77 });
  });

  test("a 2xx stream answer without a body is a 502 with the empty-response text; an empty body is an empty answer", async () => {
    const { client } = clientFor();
    service.control.enqueue("chat", { status: 204 }, { raw: [], usage: null });
    const error = await client.streamChat(chatThread(), "ask", "m", { onDelta: () => {} }).catch((e) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect([error.status, error.message, error.code]).toEqual([502, "The AI response was empty.", "error"]);
    expect(await client.streamChat(chatThread(), "ask", "m", { onDelta: () => {} })).toEqual({ content: "", usage: null });
  });

  test("a stream error mid-answer fails with 502 after the pieces before it", async () => {
    const { client } = clientFor();
    service.control.enqueue("chat", { content: "abc", chunks: ["a", "b"], streamError: "Upstream down" });
    const pieces: string[] = [];
    const error = await client.streamChat(chatThread(), "ask", "m", { onDelta: (p) => pieces.push(p) }).catch((e) => e);
    expect([error.status, error.message]).toEqual([502, "Upstream down"]);
    expect(pieces).toEqual(["a", "b"]);
  });

  test("an abort during a stalled stream rejects with AbortError", async () => {
    const { client } = clientFor();
    service.control.enqueue("chat", { content: "one two", chunks: ["one", " two"], stall: true, stallAfter: 1 });
    const controller = new AbortController();
    const pieces: string[] = [];
    const chat = client.streamChat(chatThread(), "ask", "m", {
      signal: controller.signal,
      onDelta: (p) => {
        pieces.push(p);
        controller.abort();
      },
    });
    await expect(chat).rejects.toMatchObject({ name: "AbortError" });
    expect(pieces).toEqual(["one"]);
  });

  test("an abort during a stalled plain completion rejects with AbortError", async () => {
    const { client } = clientFor();
    service.control.enqueue("chat", { stall: true });
    const controller = new AbortController();
    const chat = client.complete(chatThread(), "ask", "m", { signal: controller.signal });
    // Aborted once the service holds the request: the wait for the answer is what ends.
    await vi.waitFor(() => expect(requests("/v1/chat/completions")).toHaveLength(1), { timeout: 30_000 });
    controller.abort();
    await expect(chat).rejects.toMatchObject({ name: "AbortError" });
  });
});

describe("formatAmount", () => {
  test.each([
    ["en", 1234.5, "1,235"],
    ["id", 1234.5, "1.235"],
    ["en", 12.5, "12.5"],
    ["id", 12.5, "12,5"],
    ["en", 150, "150"],
    ["en", 99.999, "100"],
    ["en", -250.4, "-250"],
  ] as const)("%s %d -> %s", (lang, value, text) => {
    setCurrentLang(lang);
    expect(formatAmount(value)).toBe(text);
  });
});
