// The frameless window's own controls: whether it is maximized (read at start
// and after every resize) and the minimize, maximize/restore and close commands.
import { useEffect, useState } from "react";
import { callHostCommand, inDesktopShell } from "../../engine/host";
import { subscribe } from "../shared/window-events";
import type { AppController } from "./controller-types";

export type WindowControls = Pick<AppController, "maximized" | "minimizeWindow" | "toggleMaximizeWindow" | "closeWindow">;

/** A window command that fails leaves the window as it is, which the user sees. */
const windowCall = (name: string) => () => void callHostCommand(name).catch(() => {});

export function useWindowControls(): WindowControls {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    if (!inDesktopShell()) return;
    let live = true;
    const read = () =>
      callHostCommand<boolean>("plugin:window|is_maximized").then(
        (value) => live && setMaximized(value === true),
        // Unknown: the button keeps its last face.
        () => {},
      );
    void read();
    const stop = subscribe("window://resized", () => void read());
    return () => {
      live = false;
      stop();
    };
  }, []);

  return {
    maximized,
    minimizeWindow: windowCall("plugin:window|minimize"),
    toggleMaximizeWindow: windowCall("plugin:window|toggle_maximize"),
    closeWindow: windowCall("plugin:window|close"),
  };
}
