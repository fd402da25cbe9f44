// Registration of host events for the controller. A registration that
// completes after its owner was torn down is undone at once (React's strict
// mode mounts, tears down and mounts again).
import { callHostCommand, inDesktopShell, listenAppEvent, type Unlisten } from "../../engine/host";
import type { Theme } from "./theme";

export function subscribe(event: string, handler: (payload: unknown) => void): () => void {
  let disposed = false;
  let unlisten: Unlisten | null = null;
  listenAppEvent(event, (payload) => {
    if (!disposed) handler(payload);
  }).then(
    (stop) => {
      if (disposed) stop();
      else unlisten = stop;
    },
    () => {},
  );
  return () => {
    disposed = true;
    unlisten?.();
    unlisten = null;
  };
}

/** Sent by the host before it ends the app; answered once pending saves are written. */
export const saveNowEvent = "cv://save-now";
export const savesWrittenEvent = "cv://saves-written";

/** The page's theme, told to the host so the window's resize border matches the page. */
export const pageThemeEvent = "cv://page-theme";

export function tellHostTheme(theme: Theme): void {
  if (!inDesktopShell()) return;
  callHostCommand("plugin:event|emit", { event: pageThemeEvent, payload: theme }).catch(() => {});
}
