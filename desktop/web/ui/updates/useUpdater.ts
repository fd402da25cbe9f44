// The update flow's state. For now it knows the running version only; the
// check does nothing until the update service is wired in.
import { useEffect, useMemo, useState } from "react";
import { callHostCommand, inDesktopShell } from "../../engine/host";
import type { UpdateFlowState } from "../app/controller-types";

export function useUpdater(_ready: boolean): UpdateFlowState {
  const [currentVersion, setCurrentVersion] = useState("");

  useEffect(() => {
    if (!inDesktopShell()) return;
    let live = true;
    callHostCommand<string>("plugin:app|version").then(
      (version) => {
        if (live && typeof version === "string") setCurrentVersion(version);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  return useMemo(
    () => ({
      status: "idle",
      version: "",
      currentVersion,
      notes: "",
      error: "",
      errorStage: null,
      progress: 0,
      total: 0,
      visible: false,
      check: () => {},
      install: () => {},
      dismiss: () => {},
    }),
    [currentVersion],
  );
}
