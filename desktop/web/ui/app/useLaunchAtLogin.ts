// Whether the app starts at login, as the host reports it. Asked each time the
// main screen shows (the settings dialog comes with it); a failed answer shows
// off, and a switch flips only once the host did it.
import { useEffect, useState } from "react";
import { callHostCommand, inDesktopShell } from "../../engine/host";
import type { AppController } from "./controller-types";

export type LaunchAtLogin = Pick<AppController, "launchAtLogin" | "setLaunchAtLogin">;

export function useLaunchAtLogin(mainScreen: boolean): LaunchAtLogin {
  const [launchAtLogin, setState] = useState(false);

  useEffect(() => {
    if (!mainScreen || !inDesktopShell()) return;
    let live = true;
    callHostCommand<boolean>("plugin:autostart|is_enabled").then(
      (on) => live && setState(on === true),
      // Unknown reads as off; the switch still offers to turn it on.
      () => {},
    );
    return () => {
      live = false;
    };
  }, [mainScreen]);

  const setLaunchAtLogin = (on: boolean) => {
    callHostCommand(on ? "plugin:autostart|enable" : "plugin:autostart|disable").then(
      () => setState(on),
      // Refused: the switch stays where it was, which is what the host still does.
      () => {},
    );
  };

  return { launchAtLogin, setLaunchAtLogin };
}
