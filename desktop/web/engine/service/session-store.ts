// Service address (web storage) and the device session (OS credential store,
// or web storage when the interface runs outside the desktop shell).
import { callHostCommand, inDesktopShell } from "../host";
import type { DeviceSession } from "./wire-types";

export const clientVersion = "0.2.0";
export const defaultBaseUrl = "https://api.corvane.studio";

const baseUrlKey = "cv.baseUrl";
const webSecretPrefix = "cv.secure.";
const sessionKey = "session";

function webStorage(): Storage {
  return globalThis.localStorage;
}

/** Blanks around and every trailing "/" removed; a path prefix stays. */
export function normalizeBaseUrl(address: string): string {
  return address.trim().replace(/\/+$/, "");
}

export function getBaseUrl(): string {
  const stored = webStorage()?.getItem(baseUrlKey);
  return typeof stored === "string" && stored !== "" ? stored : defaultBaseUrl;
}

export function setBaseUrl(address: string): string {
  const normalized = normalizeBaseUrl(address);
  webStorage().setItem(baseUrlKey, normalized);
  return normalized;
}

export async function setSecret(key: string, value: string): Promise<void> {
  if (inDesktopShell()) {
    await callHostCommand("secret_set", { key, value });
    return;
  }
  webStorage().setItem(webSecretPrefix + key, value);
}

export async function getSecret(key: string): Promise<string | null> {
  if (inDesktopShell()) {
    const value = await callHostCommand<string | null | undefined>("secret_get", { key });
    return typeof value === "string" ? value : null;
  }
  return webStorage().getItem(webSecretPrefix + key);
}

export async function deleteSecret(key: string): Promise<void> {
  if (inDesktopShell()) {
    await callHostCommand("secret_delete", { key });
    return;
  }
  webStorage().removeItem(webSecretPrefix + key);
}

function presentText(value: unknown): boolean {
  return typeof value === "string" && value !== "";
}

export function isUsableSession(value: unknown): value is DeviceSession {
  if (!value || typeof value !== "object" || Array.isArray(value)) return false;
  const record = value as Record<string, unknown>;
  return presentText(record.accessToken) && presentText(record.refreshToken) && presentText(record.deviceId);
}

/** Compact JSON in the fixed field order; absent fields are left out. */
export function serializeSession(session: DeviceSession): string {
  return JSON.stringify({
    accessToken: session.accessToken,
    refreshToken: session.refreshToken,
    expiresAt: session.expiresAt ?? undefined,
    deviceId: session.deviceId,
    user: session.user ?? undefined,
  });
}

/** Any failure means "no session": the user simply signs in again. */
export async function loadSession(): Promise<DeviceSession | null> {
  try {
    const text = await getSecret(sessionKey);
    if (!text) return null;
    const parsed: unknown = JSON.parse(text);
    return isUsableSession(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

export function saveSession(session: DeviceSession): Promise<void> {
  return setSecret(sessionKey, serializeSession(session));
}

export function clearSession(): Promise<void> {
  return deleteSecret(sessionKey);
}
