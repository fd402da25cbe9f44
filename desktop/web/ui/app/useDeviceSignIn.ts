// The device sign-in in progress: the user approves a code in the browser while
// this polls. Each polling run has its own stop mark, so a late answer from an
// earlier attempt never acts. A session received ends the attempt and is handed
// on; the next sign-in starts from the beginning.
import { useEffect, useRef, useState } from "react";
import { createDeviceSignIn, openInBrowser, type DeviceCode, type DeviceSignIn } from "../../engine/service/device-sign-in";
import { setBaseUrl } from "../../engine/service/session-store";
import type { DeviceSession } from "../../engine/service/wire-types";
import { useLanguage } from "../lang/language";
import type { SignInFlow, SignInPhase } from "../sign-in/sign-in-flow";
import { pollInterval, pollTimeout } from "../sign-in/sign-in-helpers";

interface Attempt {
  signIn: DeviceSignIn;
  server: string;
}

/** `onLogin` gets the session and the address as typed at the start. */
export function useDeviceSignIn(onLogin: (session: DeviceSession, server: string) => void): SignInFlow {
  const { t } = useLanguage();
  const [shownAddress, setShownAddress] = useState("");
  const [phase, setPhase] = useState<SignInPhase>("idle");
  const [code, setCode] = useState<DeviceCode | null>(null);
  const [error, setError] = useState("");
  // The card then says so in place of "your browser is open", as its only word on it.
  const [browserFailed, setBrowserFailed] = useState(false);
  const attemptRef = useRef<Attempt | null>(null);
  const stopRef = useRef<{ stopped: boolean } | null>(null);
  const onLoginRef = useRef(onLogin);
  onLoginRef.current = onLogin;

  const reset = () => {
    attemptRef.current = null;
    setCode(null);
    setPhase("idle");
    setError("");
    setBrowserFailed(false);
  };

  // Polling: one run per (waiting phase, device code).
  useEffect(() => {
    const attempt = attemptRef.current;
    if (phase !== "waiting" || !code || !attempt) return;
    const mark = { stopped: false };
    stopRef.current = mark;
    const pollOnce = async () => {
      if (mark.stopped) return;
      const abort = new AbortController();
      const timer = setTimeout(() => abort.abort(), pollTimeout);
      try {
        const result = await attempt.signIn.poll(code, abort.signal);
        // An answer after this poll's own time-out counts as a failed poll.
        if (abort.signal.aborted) throw new Error("poll timed out");
        if (mark.stopped) return;
        if (result.status === "ok") {
          mark.stopped = true;
          reset();
          onLoginRef.current(result.session, attempt.server);
        } else if (result.status === "error") {
          mark.stopped = true;
          setError(result.message);
          setPhase("error");
        }
      } catch {
        if (!mark.stopped) setError(t("login.waitingConnection"));
      } finally {
        clearTimeout(timer);
      }
    };
    void pollOnce();
    const interval = setInterval(() => void pollOnce(), pollInterval);
    return () => {
      mark.stopped = true;
      clearInterval(interval);
    };
    // `t` only words the connection text; a language switch must not restart polling.
  }, [phase, code]);

  const start = async (server: string) => {
    setError("");
    setBrowserFailed(false);
    const address = setBaseUrl(server);
    setShownAddress(address);
    setPhase("starting");
    const signIn = createDeviceSignIn(address);
    const attempt: Attempt = { signIn, server };
    attemptRef.current = attempt;
    let next: DeviceCode;
    try {
      next = await signIn.start();
    } catch (failure) {
      if (attemptRef.current !== attempt) return;
      if (stopRef.current) stopRef.current.stopped = true;
      setError(failure instanceof Error ? failure.message : t("login.startFailed"));
      setPhase("error");
      return;
    }
    if (attemptRef.current !== attempt) return;
    setCode(next);
    setPhase("waiting");
    // The code can still be approved from any browser, on this device or another one.
    await openInBrowser(next.verificationUrl).catch(() => {
      if (attemptRef.current === attempt) setBrowserFailed(true);
    });
  };

  const restart = () => {
    if (stopRef.current) stopRef.current.stopped = true;
    reset();
  };

  const openBrowser = () => {
    // The address stays on the card to open elsewhere; the first failure already said so.
    if (code) void openInBrowser(code.verificationUrl).catch(() => {});
  };

  return { phase, code, error, browserFailed, shownAddress, start, restart, openBrowser };
}
