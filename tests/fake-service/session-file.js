// The signed-in devices kept in a file, so a restarted stand-in still knows them (the demo
// restarts it with the app). Only SHA-256 digests of the tokens are written, never the
// tokens. A missing or unreadable file is an empty start.
import { createHash } from "node:crypto";
import { readFileSync, renameSync, writeFileSync } from "node:fs";

export function tokenDigest(token) {
  return createHash("sha256").update(String(token), "utf8").digest("base64url");
}

/** deviceId -> { user, accessDigest, refreshDigest, accessExpiresAt } */
export function loadDevices(file) {
  const devices = new Map();
  if (!file) return devices;
  let saved;
  try {
    saved = JSON.parse(readFileSync(file, "utf8"));
  } catch {
    return devices;
  }
  for (const entry of Array.isArray(saved?.devices) ? saved.devices : []) {
    const { id, user, accessDigest, refreshDigest, accessExpiresAt } = entry ?? {};
    if (typeof id !== "string" || typeof refreshDigest !== "string" || typeof accessDigest !== "string") continue;
    devices.set(id, { user, accessDigest, refreshDigest, accessExpiresAt: Number(accessExpiresAt) || 0 });
  }
  return devices;
}

export function saveDevices(file, devices) {
  if (!file) return;
  const list = [...devices].map(([id, device]) => ({ id, ...device }));
  const temporary = file + ".tmp";
  writeFileSync(temporary, JSON.stringify({ devices: list }) + "\n", { mode: 0o600 });
  renameSync(temporary, file);
}
