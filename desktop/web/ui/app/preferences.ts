// The "cv." preference keys other than the conversation list. Reads never
// fail (a missing or unknown value reads as its default); a write that fails
// because storage is full is dropped, and the interface goes on.
import type { PermissionMode } from "../../engine/conversation";
import type { Theme } from "../shared/theme";
import { readStringList } from "./thread-store";

export const prefKeys = {
  activeThread: "cv.activeThread",
  modelId: "cv.modelId",
  skills: "cv.skills",
  workspace: "cv.workspace",
  instructions: "cv.instructions",
  permission: "cv.permission",
  closeToTray: "cv.closeToTray",
  theme: "cv.theme",
} as const;

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

export function readPref(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writePref(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Full storage: the value holds for this run only.
  }
}

export function removePref(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // Nothing to remove.
  }
}

export function storedTheme(): Theme {
  return readPref(prefKeys.theme) === "light" ? "light" : "dark";
}

export function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute("data-theme", theme);
}

export function readPermission(): PermissionMode {
  const value = readPref(prefKeys.permission);
  return value === "auto" || value === "full" ? value : "ask";
}

export function readCloseToTray(): boolean {
  return readPref(prefKeys.closeToTray) === "1";
}

/** The preferences the preferences hook starts from (the open conversation and the
 * chosen model are read by the hooks that own them). */
export interface StartPrefs {
  selectedSkills: string[];
  workspace: string;
  customInstructions: string;
  permission: PermissionMode;
  theme: Theme;
}

export function readStartPrefs(): StartPrefs {
  return {
    selectedSkills: readStringList(prefKeys.skills),
    workspace: readPref(prefKeys.workspace) ?? "",
    customInstructions: readPref(prefKeys.instructions) ?? "",
    permission: readPermission(),
    theme: storedTheme(),
  };
}
