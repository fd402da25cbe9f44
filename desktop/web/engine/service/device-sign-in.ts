// Device sign-in: the client starts with a PKCE-style challenge (S256), the
// user approves the code in a browser, and polls exchange the verifier for tokens.
import { apiErrorFromResponse } from "./api-error";
import { callHostCommand, inDesktopShell } from "../host";
import { clientVersion } from "./session-store";
import type { DeviceSession } from "./wire-types";

export interface DeviceCode {
  userCode: string;
  verificationUrl: string;
  expiresAt: string | number;
  verifier: string;
}

export type PollResult =
  | { status: "pending" }
  | { status: "error"; message: string; code: string }
  | { status: "ok"; session: DeviceSession };

export interface DeviceSignIn {
  readonly baseUrl: string;
  /** Verifier of the latest start ("" before the first). */
  verifier: string;
  /** User code of the latest successful start ("" before it). */
  userCode: string;
  start(): Promise<DeviceCode>;
  /** A poll aborted through `signal` rejects like a failed request. */
  poll(code: DeviceCode, signal?: AbortSignal): Promise<PollResult>;
}

export function base64Url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** 48 random bytes: always 64 characters of URL-safe Base64. */
export function newVerifier(): string {
  return base64Url(crypto.getRandomValues(new Uint8Array(48)));
}

export async function sha256Base64Url(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return base64Url(new Uint8Array(digest));
}

export function deviceDescription(): { deviceName: string; os: string; appVersion: string } {
  const agent = globalThis.navigator?.userAgent ?? "";
  return {
    deviceName: "Corvane Studio",
    os: agent.includes("Windows") ? "Windows" : "Desktop",
    appVersion: clientVersion,
  };
}

function postJson(url: string, body: unknown, signal?: AbortSignal): Promise<Response> {
  return fetch(url, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
    signal,
  });
}

export function createDeviceSignIn(address: string): DeviceSignIn {
  const attempt: DeviceSignIn = {
    baseUrl: address.replace(/\/+$/, ""),
    verifier: "",
    userCode: "",

    async start() {
      const verifier = newVerifier();
      attempt.verifier = verifier;
      const codeChallenge = await sha256Base64Url(verifier);
      const device = deviceDescription();
      const response = await postJson(attempt.baseUrl + "/api/desktop/start", {
        deviceName: device.deviceName,
        os: device.os,
        appVersion: device.appVersion,
        codeChallenge,
      });
      if (!response.ok) throw await apiErrorFromResponse(response);
      const body = (await response.json()) as { user_code: string; verification_url: string; expires_at: string | number };
      attempt.userCode = body.user_code;
      return {
        userCode: body.user_code,
        verificationUrl: body.verification_url,
        expiresAt: body.expires_at,
        verifier,
      };
    },

    async poll(code, signal) {
      const device = deviceDescription();
      const response = await postJson(attempt.baseUrl + "/api/desktop/token", {
        userCode: attempt.userCode || code.userCode,
        verifier: code.verifier || attempt.verifier,
        deviceName: device.deviceName,
        os: device.os,
        appVersion: device.appVersion,
      }, signal);
      if (response.status === 428) {
        await response.body?.cancel().catch(() => {});
        return { status: "pending" };
      }
      if (!response.ok) {
        const error = await apiErrorFromResponse(response);
        return { status: "error", message: error.message, code: error.code };
      }
      const body = (await response.json()) as Record<string, unknown>;
      const session = {
        accessToken: body.access_token,
        refreshToken: body.refresh_token,
        expiresAt: body.expires_at,
        deviceId: body.device_id,
        user: body.user,
      } as DeviceSession;
      return { status: "ok", session };
    },
  };
  return attempt;
}

/** Opens an address in the user's default browser. */
export async function openInBrowser(url: string): Promise<void> {
  if (inDesktopShell()) {
    await callHostCommand("plugin:opener|open_url", { url });
    return;
  }
  globalThis.open?.(url, "_blank", "noopener,noreferrer");
}
