import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../testing/memory-storage";
import { installFakeHost, removeFakeHost } from "../testing/fake-host";
import {
  clearSession,
  defaultBaseUrl,
  getBaseUrl,
  loadSession,
  saveSession,
  setBaseUrl,
} from "./session-store";
import type { DeviceSession } from "./wire-types";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});
afterEach(() => removeFakeHost());

const session: DeviceSession = {
  user: { id: "u1", email: "a@b.c", name: null },
  deviceId: "dev",
  expiresAt: "2030-01-01T00:00:00Z",
  refreshToken: "rt",
  accessToken: "at",
};

describe("service address", () => {
  test.each([
    ["  https://svc.example.com///  ", "https://svc.example.com"],
    ["https://svc.example.com/api/", "https://svc.example.com/api"],
    ["   ", ""],
    ["///", ""],
  ])("setBaseUrl(%j) stores %j", (typed, stored) => {
    expect(setBaseUrl(typed)).toBe(stored);
    expect(storage.getItem("cv.baseUrl")).toBe(stored);
    expect(getBaseUrl()).toBe(stored || defaultBaseUrl);
  });

  test("getBaseUrl falls back to the default with nothing stored", () => {
    expect(getBaseUrl()).toBe(defaultBaseUrl);
    expect(defaultBaseUrl).toMatch(/^https:\/\/[^/]+$/);
  });
});

describe("session outside the desktop shell", () => {
  test("is stored as compact JSON in field order under cv.secure.session", async () => {
    await saveSession(session);
    expect(storage.getItem("cv.secure.session")).toBe(
      '{"accessToken":"at","refreshToken":"rt","expiresAt":"2030-01-01T00:00:00Z","deviceId":"dev","user":{"id":"u1","email":"a@b.c","name":null}}',
    );
    expect(await loadSession()).toEqual(session);
    await clearSession();
    expect(storage.getItem("cv.secure.session")).toBeNull();
    expect(await loadSession()).toBeNull();
  });

  test("leaves out fields that have no value", async () => {
    await saveSession({ accessToken: "a", refreshToken: "r", deviceId: "d" });
    expect(storage.getItem("cv.secure.session")).toBe('{"accessToken":"a","refreshToken":"r","deviceId":"d"}');
  });

  test.each([
    ["missing refreshToken", '{"accessToken":"a","deviceId":"d"}', false],
    ["empty deviceId", '{"accessToken":"a","refreshToken":"r","deviceId":""}', false],
    ["not JSON", "{oops", false],
    ["JSON null", "null", false],
    ["an array", "[]", false],
    ["empty text", "", false],
    ["no user or expiry", '{"accessToken":"a","refreshToken":"r","deviceId":"d"}', true],
  ])("%s loads usable=%s", async (_name, text, usable) => {
    storage.setItem("cv.secure.session", text);
    const loaded = await loadSession();
    expect(loaded !== null).toBe(usable);
  });
});

describe("session inside the desktop shell", () => {
  test("goes through the secret commands and never touches web storage", async () => {
    const secrets = new Map<string, string>();
    const host = installFakeHost((name, args) => {
      const key = args?.key as string;
      if (name === "secret_set") secrets.set(key, args?.value as string);
      if (name === "secret_get") return secrets.get(key) ?? null;
      if (name === "secret_delete") secrets.delete(key);
      return null;
    });
    await saveSession(session);
    expect(await loadSession()).toEqual(session);
    await clearSession();
    expect(await loadSession()).toBeNull();
    expect(host.calls.map((call) => call.name)).toEqual([
      "secret_set",
      "secret_get",
      "secret_delete",
      "secret_get",
    ]);
    expect(host.calls[0].args).toEqual({ key: "session", value: expect.stringMatching(/^\{"accessToken"/) });
    expect(storage.length).toBe(0);
  });

  test("a failing read is no session; a failing write reaches the caller unchanged", async () => {
    installFakeHost(() => {
      throw "Nilai terlalu panjang.";
    });
    expect(await loadSession()).toBeNull();
    await expect(saveSession(session)).rejects.toBe("Nilai terlalu panjang.");
  });

  test("secret_get answering no value is no session", async () => {
    installFakeHost(() => undefined);
    expect(await loadSession()).toBeNull();
  });
});
