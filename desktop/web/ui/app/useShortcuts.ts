// The keyboard shortcuts and the host's events: the tray menu's commands, the
// window's close request and the host's request to save before it ends. Each is
// registered once and reads the latest controller through the reference given.
import { useEffect, type RefObject } from "react";
import { callHostCommand, inDesktopShell } from "../../engine/host";
import type { AppController } from "./controller-types";
import { readCloseToTray } from "./preferences";
import { saveNowEvent, savesWrittenEvent, subscribe } from "../shared/window-events";
import { claimEscape, overlayShown } from "../shared/overlay-escape";

export interface ShortcutTarget {
  controller: AppController;
  flushSaves(): void;
}

export function useShortcuts(latest: RefObject<ShortcutTarget>): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const c = latest.current.controller;
      const mod = event.ctrlKey || event.metaKey;
      const key = event.key.toLowerCase();
      if (mod && key === "k") {
        event.preventDefault();
        c.setPaletteOpen(!c.paletteOpen);
      } else if (mod && key === "n") {
        event.preventDefault();
        c.newChat();
      } else if (mod && event.key === ",") {
        event.preventDefault();
        c.setSettingsOpen(true);
      } else if (event.key === "Escape") {
        // Only the overlay on top closes: a confirm or the update dialog over
        // the settings answers the key itself and leaves the settings open.
        if (!overlayShown()) {
          c.setPaletteOpen(false);
          c.setSettingsOpen(false);
        } else if (claimEscape(event, "palette")) c.setPaletteOpen(false);
        else if (claimEscape(event, "settings")) c.setSettingsOpen(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useEffect(() => {
    if (!inDesktopShell()) return;
    const flush = () => latest.current.flushSaves();
    const undo = [
      subscribe("cv://menu", (payload) => {
        const c = latest.current.controller;
        if (payload === "new-chat") c.newChat();
        else if (payload === "settings") c.setSettingsOpen(true);
        else if (payload === "check-updates") c.updater.check(true);
      }),
      subscribe("window://close-requested", () => void answerCloseRequest(flush)),
      subscribe(saveNowEvent, () => {
        flush();
        // The host waits for this word with a deadline of its own; a lost one only ends the wait.
        callHostCommand("plugin:event|emit", { event: savesWrittenEvent, payload: null }).catch(() => {});
      }),
    ];
    return () => undo.forEach((stop) => stop());
  }, []);
}

/** Close to tray hides the window, or minimizes it while no tray exists (it
 * must stay reachable); otherwise the window goes, after the pending saves.
 * The flag is read as stored, which the preferences hook writes at every change. */
async function answerCloseRequest(flush: () => void): Promise<void> {
  if (!readCloseToTray()) {
    flush();
    // A window the host does not close stays in view, which the user sees.
    await callHostCommand("plugin:window|destroy").catch(() => {});
    return;
  }
  const tray = await callHostCommand("plugin:tray|get_by_id", { id: "main" }).catch(() => null);
  await callHostCommand(tray == null ? "plugin:window|minimize" : "plugin:window|hide").catch(() => {});
}
