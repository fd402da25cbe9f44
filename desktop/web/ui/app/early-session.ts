// The stored session is asked for before the first render, so the keyring answers while the
// page reads its stored conversations and draws the boot screen, not after.
import type { DeviceSession } from "../../engine/service/wire-types";
import { loadSession } from "../../engine/service/session-store";

let early: Promise<DeviceSession | null> | null = null;

export function startSessionLoad(): void {
  early ??= loadSession();
}

/** The load started early, once; a later boot (or one without it) asks again. */
export function takeSessionLoad(): Promise<DeviceSession | null> {
  const load = early ?? loadSession();
  early = null;
  return load;
}
