import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { startFakeService, type FakeService } from "../../../../tests/fake-service/index.js";
import {
  base64Url,
  createDeviceSignIn,
  deviceDescription,
  newVerifier,
  openInBrowser,
  sha256Base64Url,
  type DeviceCode,
} from "./device-sign-in";
import { installFakeHost, removeFakeHost } from "../testing/fake-host";
import { setCurrentLang } from "../../ui/lang/translate";

let service: FakeService;
beforeAll(async () => {
  service = await startFakeService();
});
afterAll(() => service.close());
beforeEach(() => {
  service.control.reset();
  setCurrentLang("en");
});

const bodyOf = (path: string, index = -1) => service.control.log(path).at(index)!.body;

describe("verifier and challenge", () => {
  test("matches the S256 vector of RFC 7636 appendix B", async () => {
    const verifierBytes = new Uint8Array([
      116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240,
      91, 88, 5, 88, 83, 132, 141, 121,
    ]);
    const verifier = base64Url(verifierBytes);
    expect(verifier).toBe("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    expect(await sha256Base64Url(verifier)).toBe("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  });

  test("verifiers are 64 URL-safe characters and differ each time", async () => {
    const [a, b] = [newVerifier(), newVerifier()];
    expect(a).toMatch(/^[A-Za-z0-9_-]{64}$/);
    expect(a).not.toBe(b);
    expect(await sha256Base64Url(a)).toMatch(/^[A-Za-z0-9_-]{43}$/);
  });
});

describe("sign-in against the service", () => {
  test("start sends the device and challenge in order, without a bearer", async () => {
    const attempt = createDeviceSignIn(service.url + "//");
    const code = await attempt.start();
    expect(code.verifier).toHaveLength(64);
    expect(code.userCode).toBe(attempt.userCode);
    const [entry] = service.control.log("/api/desktop/start");
    expect(entry.headers.authorization).toBeUndefined();
    expect(entry.headers["content-type"]).toBe("application/json");
    const body = JSON.parse(entry.body);
    expect(Object.keys(body)).toEqual(["deviceName", "os", "appVersion", "codeChallenge"]);
    expect(body).toMatchObject({ deviceName: "Corvane Studio", os: "Desktop", appVersion: "0.2.0" });
    expect(body.codeChallenge).toBe(await sha256Base64Url(code.verifier));
  });

  test("pending until approved, then a session; the body keys keep their order", async () => {
    const attempt = createDeviceSignIn(service.url);
    const code = await attempt.start();
    expect(await attempt.poll(code)).toEqual({ status: "pending" });
    service.control.approve(code.userCode);
    const result = await attempt.poll(code);
    expect(result.status).toBe("ok");
    if (result.status !== "ok") return;
    expect(Object.keys(result.session)).toEqual(["accessToken", "refreshToken", "expiresAt", "deviceId", "user"]);
    expect(result.session.accessToken).toMatch(/^at_/);
    expect(Number.isNaN(new Date(result.session.expiresAt!).getTime())).toBe(false);
    const body = JSON.parse(bodyOf("/api/desktop/token"));
    expect(Object.keys(body)).toEqual(["userCode", "verifier", "deviceName", "os", "appVersion"]);
    expect(body.verifier).toBe(code.verifier);
  });

  test.each([
    ["denied", (code: string) => service.control.deny(code), "access_denied"],
    ["expired", (code: string) => service.control.expire(code), "expired_token"],
  ])("a %s code is an error result, not an exception", async (_name, decide, expectedCode) => {
    const attempt = createDeviceSignIn(service.url);
    const code = await attempt.start();
    decide(code.userCode);
    expect(await attempt.poll(code)).toEqual({ status: "error", message: expect.any(String), code: expectedCode });
  });

  test("a refused poll without a JSON body gives the generic text and http_error", async () => {
    const attempt = createDeviceSignIn(service.url);
    const code = await attempt.start();
    service.control.enqueue("token", { status: 400, text: "bad" });
    expect(await attempt.poll(code)).toEqual({ status: "error", message: "Request failed (400).", code: "http_error" });
  });

  test("a refused start throws ApiError with the service's message", async () => {
    service.control.enqueue("start", { status: 503, json: { error: { message: "Maintenance", code: "down" } } });
    await expect(createDeviceSignIn(service.url).start()).rejects.toMatchObject({
      name: "ApiError",
      status: 503,
      message: "Maintenance",
      code: "down",
    });
  });

  test("a second start replaces the verifier; a poll with an older DeviceCode sends the latest user code and that code's verifier", async () => {
    const attempt = createDeviceSignIn(service.url);
    const first = await attempt.start();
    const second = await attempt.start();
    expect(second.verifier).not.toBe(first.verifier);
    expect(attempt.verifier).toBe(second.verifier);
    const [a, b] = service.control.log("/api/desktop/start").map((entry) => JSON.parse(entry.body).codeChallenge);
    expect(a).not.toBe(b);

    const stale: DeviceCode = { ...first };
    const result = await attempt.poll(stale);
    const body = JSON.parse(bodyOf("/api/desktop/token"));
    expect(body.userCode).toBe(second.userCode);
    expect(body.verifier).toBe(first.verifier);
    // The service binds the verifier to its own start, so the mismatch is refused.
    expect(result).toMatchObject({ status: "error", code: "invalid_grant" });

    const empty: DeviceCode = { ...first, verifier: "", userCode: "" };
    expect(await attempt.poll(empty)).toEqual({ status: "pending" });
    expect(JSON.parse(bodyOf("/api/desktop/token")).verifier).toBe(second.verifier);
  });
});

describe("device description and browser", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    removeFakeHost();
  });

  test.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0", "Windows"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "Desktop"],
    ["Mozilla/5.0 (windows nt 10.0)", "Desktop"],
  ])("user agent %j reports os %s", (userAgent, os) => {
    vi.stubGlobal("navigator", { userAgent });
    expect(deviceDescription()).toEqual({ deviceName: "Corvane Studio", os, appVersion: "0.2.0" });
  });

  test("in the shell the host opener gets the address; its refusal reaches the caller as plain text", async () => {
    const host = installFakeHost((_name, args) => {
      if (String(args?.url).startsWith("file:")) throw "Not allowed to open url file:///etc";
      return null;
    });
    await openInBrowser("https://svc.example.com/device?code=AB-CD");
    expect(host.calls).toEqual([{ name: "plugin:opener|open_url", args: { url: "https://svc.example.com/device?code=AB-CD" } }]);
    await expect(openInBrowser("file:///etc")).rejects.toBe("Not allowed to open url file:///etc");
  });

  test("outside the shell a new browsing context opens without opener or referrer", async () => {
    const open = vi.fn();
    vi.stubGlobal("open", open);
    await openInBrowser("https://svc.example.com/device");
    expect(open).toHaveBeenCalledWith("https://svc.example.com/device", "_blank", "noopener,noreferrer");
  });
});
