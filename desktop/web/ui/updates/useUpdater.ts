// The update flow: an automatic check 5 s after the main screen first shows, manual checks,
// the download with its progress and the restart. The host does the network work and the
// signature checks (see docs/updates.md); this hook only keeps the state the dialog draws.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { callHostCommand, inDesktopShell, listenAppEvent, type Unlisten } from "../../engine/host";
import type { UpdateErrorStage, UpdateFlowState, UpdateStatus } from "./update-types";

export const AUTO_CHECK_DELAY_MS = 5_000;
export const UPDATE_PROGRESS_EVENT = "cv://update-progress";

let attemptCounter = 0;

interface FoundUpdate {
  rid: number;
  version: string;
  body: string;
}

interface ProgressMessage {
  event?: string;
  data?: { contentLength?: number | null; chunkLength?: number | null };
}

function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === "string" ? failure : String(failure);
}

// The bridge hands listeners {event, payload}; tests may hand the payload itself.
function progressOf(message: unknown): ProgressMessage {
  const m = message as { payload?: unknown } | null;
  const payload = m && typeof m === "object" && "payload" in m ? m.payload : message;
  return payload && typeof payload === "object" ? (payload as ProgressMessage) : {};
}

export interface UpdaterOptions {
  /** Runs before the restart (the page's pending saves); its failure does not stop it. */
  beforeRestart?: () => Promise<void> | void;
}

export function useUpdater(ready: boolean, options: UpdaterOptions = {}): UpdateFlowState {
  const [status, setStatusState] = useState<UpdateStatus>("idle");
  const [version, setVersion] = useState("");
  const [currentVersion, setCurrentVersion] = useState("");
  const [notes, setNotes] = useState("");
  const [error, setError] = useState("");
  const [checkError, setCheckError] = useState("");
  const [errorStage, setErrorStage] = useState<UpdateErrorStage | null>(null);
  const [progress, setProgress] = useState(0);
  const [total, setTotal] = useState(0);
  const [visible, setVisible] = useState(false);

  // Plain references: setting them redraws nothing.
  const found = useRef<FoundUpdate | null>(null);
  const armed = useRef(false);
  const checking = useRef(false);
  const statusRef = useRef<UpdateStatus>("idle");
  const attempt = useRef(0); // the running installation's number; 0 while none runs
  const beforeRestart = useRef(options.beforeRestart);
  beforeRestart.current = options.beforeRestart;

  const setStatus = useCallback((next: UpdateStatus) => {
    statusRef.current = next;
    setStatusState(next);
  }, []);

  useEffect(() => {
    if (!inDesktopShell()) return;
    let live = true;
    callHostCommand<string>("plugin:app|version").then(
      (v) => {
        if (live && typeof v === "string") setCurrentVersion(v);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const check = useCallback(
    (manual: boolean) => {
      if (!inDesktopShell() || checking.current) return;
      // A download or installation under way is not interrupted by a check.
      if (statusRef.current === "downloading" || statusRef.current === "installing") return;
      checking.current = true;
      setStatus("checking");
      setError("");
      setCheckError("");
      setErrorStage(null);
      if (manual) setVisible(true);
      callHostCommand<{ rid: number; version: string; body?: string | null } | null>("plugin:updater|check")
        .then(
          (update) => {
            if (update) {
              found.current = { rid: update.rid, version: update.version, body: update.body ?? "" };
              setVersion(update.version);
              setNotes(update.body ?? "");
              setStatus("available");
              setVisible(true);
            } else {
              found.current = null;
              setStatus("latest");
              if (manual) setVisible(true);
            }
          },
          (failure: unknown) => {
            setStatus("error");
            setError("");
            setCheckError(failureText(failure));
            setErrorStage("check");
            if (manual) setVisible(true);
          },
        )
        .finally(() => {
          checking.current = false;
        });
    },
    [setStatus],
  );

  const install = useCallback(() => {
    const update = found.current;
    if (!update || attempt.current !== 0) return;
    const mine = ++attemptCounter;
    attempt.current = mine;
    setStatus("downloading");
    setProgress(0);
    setTotal(0);
    setError("");
    setErrorStage(null);
    let received = 0;
    let unlisten: Unlisten | null = null;
    // Events that arrive after this attempt ended (failed, or replaced) change nothing.
    const current = () => attempt.current === mine;

    const onEvent = (message: unknown) => {
      if (!current()) return;
      const { event, data } = progressOf(message);
      if (event === "Started") {
        setTotal(data?.contentLength ?? 0);
        setStatus("downloading");
      } else if (event === "Progress") {
        received += data?.chunkLength ?? 0;
        setProgress(received);
      } else if (event === "Finished") {
        setStatus("installing");
      }
    };
    const fail = (failure: unknown) => {
      if (!current()) return;
      attempt.current = 0;
      unlisten?.();
      setStatus("error");
      setError(failureText(failure));
      setErrorStage("install");
      setVisible(true);
    };

    // The listener is in place before the download is asked for, so no event is missed.
    listenAppEvent(UPDATE_PROGRESS_EVENT, onEvent)
      .then((stop) => {
        unlisten = stop;
        return callHostCommand("plugin:updater|download_and_install", { rid: update.rid });
      })
      .then(async () => {
        if (!current()) return;
        unlisten?.();
        try {
          await beforeRestart.current?.();
        } catch {
          // the restart still goes ahead
        }
        await callHostCommand("plugin:process|restart");
      })
      .catch(fail);
  }, [setStatus]);

  const dismiss = useCallback(() => setVisible(false), []);

  // The automatic check: armed once per start of the interface, the first time it is ready.
  useEffect(() => {
    if (!ready || armed.current || !inDesktopShell()) return;
    armed.current = true;
    const timer = setTimeout(() => check(false), AUTO_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [ready, check]);

  return useMemo(
    () => ({ status, version, currentVersion, notes, error, checkError, errorStage, progress, total, visible, check, install, dismiss }),
    [status, version, currentVersion, notes, error, checkError, errorStage, progress, total, visible, check, install, dismiss],
  );
}
