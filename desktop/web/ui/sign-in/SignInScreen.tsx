// Device sign-in: the user approves a code in the browser while the screen
// polls. Each polling run has its own stop mark, so a late answer from an
// earlier attempt never acts.
import { useEffect, useRef, useState } from "react";
import {
  ArrowRight,
  Check,
  Copy,
  ExternalLink,
  KeyRound,
  LoaderCircle,
  RefreshCw,
  ShieldCheck,
  Sparkles,
} from "lucide-react";
import { createDeviceSignIn, openInBrowser, type DeviceCode, type DeviceSignIn } from "../../engine/service/device-sign-in";
import { clientVersion, defaultBaseUrl, setBaseUrl } from "../../engine/service/session-store";
import type { DeviceSession } from "../../engine/service/wire-types";
import { useLanguage } from "../lang/language";
import { LanguageSwitch } from "../lang/LanguageSwitch";
import { copyText, formatRemaining, pollInterval, pollTimeout } from "./sign-in-helpers";

export type SignInPhase = "idle" | "starting" | "waiting" | "error";

export interface SignInScreenProps {
  initialBaseUrl: string;
  notice: string;
  onLogin(session: DeviceSession, server: string): void;
}

interface Attempt {
  signIn: DeviceSignIn;
  server: string;
}

export function SignInScreen({ initialBaseUrl, notice, onLogin }: SignInScreenProps) {
  const { t } = useLanguage();
  const [server, setServer] = useState(initialBaseUrl);
  const [shownAddress, setShownAddress] = useState(initialBaseUrl);
  const [phase, setPhase] = useState<SignInPhase>("idle");
  const [code, setCode] = useState<DeviceCode | null>(null);
  const [error, setError] = useState("");
  // The browser could not be opened: polling goes on, and the address is shown to open elsewhere.
  // The card then says so in place of "your browser is open", as its only word on it.
  const [browserFailed, setBrowserFailed] = useState(false);
  const [copied, setCopied] = useState(false);
  const [, setTick] = useState(0);
  const attemptRef = useRef<Attempt | null>(null);
  const stopRef = useRef<{ stopped: boolean } | null>(null);
  const onLoginRef = useRef(onLogin);
  onLoginRef.current = onLogin;

  useEffect(() => {
    const timer = setInterval(() => setTick((n) => n + 1), 1000);
    return () => clearInterval(timer);
  }, []);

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

  const start = async () => {
    setError("");
    setBrowserFailed(false);
    setCopied(false);
    const attemptServer = server;
    const address = setBaseUrl(attemptServer);
    setShownAddress(address);
    setPhase("starting");
    const signIn = createDeviceSignIn(address);
    const attempt: Attempt = { signIn, server: attemptServer };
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
    attemptRef.current = null;
    setCode(null);
    setPhase("idle");
    setError("");
    setBrowserFailed(false);
  };

  const copy = () => {
    void copyText(code?.userCode ?? "");
    setCopied(true);
    setTimeout(() => setCopied(false), 1400);
  };

  const expired = !!code && new Date(code.expiresAt).getTime() <= Date.now();
  const remaining = code ? formatRemaining(code.expiresAt) : "";
  const connectView = phase === "idle" || phase === "starting";

  return (
    <div className="login-shell">
      <section className="login-story">
        <div className="login-brand">
          <img src="/mark.svg" alt="" draggable={false} />
          <strong>
            Cor<span className="vane">Vane</span>
          </strong>
          <span>Studio</span>
        </div>
        <div className="login-copy">
          <div className="eyebrow">
            <Sparkles size={14} />
            {t("login.eyebrow")}
          </div>
          <h1>{t("login.title")}</h1>
          <p>{t("login.body")}</p>
          <ul className="login-points">
            <li>
              <ShieldCheck size={17} />
              {t("login.point1")}
            </li>
            <li>
              <KeyRound size={17} />
              {t("login.point2")}
            </li>
            <li>
              <Sparkles size={17} />
              {t("login.point3")}
            </li>
          </ul>
        </div>
        <div className="login-foot">{t("login.footer", { version: clientVersion })}</div>
      </section>
      <section className="login-panel">
        <div className="login-card">
          <div className="login-card-head">
            <span className="status-dot" />
            <span>{t("login.cardStatus")}</span>
            <LanguageSwitch compact />
          </div>
          {connectView ? (
            <>
              <h2>{t("login.connectTitle")}</h2>
              <p className="login-lead">{t("login.connectLead")}</p>
              <label className="field">
                <span>{t("login.server")}</span>
                <input
                  value={server}
                  placeholder={defaultBaseUrl}
                  spellCheck={false}
                  autoCapitalize="off"
                  autoCorrect="off"
                  onChange={(event) => setServer(event.target.value)}
                />
              </label>
              <button
                type="button"
                className="btn primary login-action"
                disabled={phase === "starting" || server.trim() === ""}
                onClick={() => void start()}
              >
                {phase === "starting" ? <LoaderCircle size={17} className="spin" /> : <ArrowRight size={17} />}
                {phase === "starting" ? t("login.starting") : t("login.start")}
              </button>
              {(error || notice) && <div className="inline-error">{error || notice}</div>}
            </>
          ) : phase === "error" ? (
            // The attempt is over: its code is dead, so only the reason and the way back show.
            <>
              <h2>{t("login.failedTitle")}</h2>
              <div className="inline-error" role="alert">{error || t("login.error")}</div>
              <div className="login-actions">
                <button type="button" className="btn primary" onClick={restart}>
                  {t("login.restart")}
                </button>
              </div>
            </>
          ) : (
            <>
              <h2>{t("login.approveTitle")}</h2>
              <p className="login-lead">{t(browserFailed ? "login.approveLeadNoBrowser" : "login.approveLead")}</p>
              <div className="device-code">
                <span>{code?.userCode ?? "----"}</span>
                <button type="button" className="icon-btn" title={t("login.copyCode")} aria-label={t("login.copyCode")} onClick={copy}>
                  {copied ? <Check size={16} /> : <Copy size={16} />}
                </button>
              </div>
              {browserFailed && code && (
                <div className="browser-failed">
                  <span>{t("login.openElsewhere")}</span>
                  <span className="mono verification-url">{code.verificationUrl}</span>
                </div>
              )}
              <div className="login-wait">
                {expired ? (
                  <>
                    <RefreshCw size={16} />
                    <span>{t("login.expired")}</span>
                  </>
                ) : (
                  <>
                    <LoaderCircle size={16} className="spin" />
                    <span>{t("login.waiting")}</span>
                    <span className="mono muted">{remaining}</span>
                  </>
                )}
              </div>
              <div className="login-actions">
                <button
                  type="button"
                  className="btn ghost"
                  onClick={() => {
                    if (code) void openInBrowser(code.verificationUrl).catch(() => {});
                  }}
                >
                  <ExternalLink size={15} />
                  {t("login.openBrowser")}
                </button>
                <button type="button" className="btn ghost" onClick={restart}>
                  {t("login.restart")}
                </button>
              </div>
            </>
          )}
          {!connectView && (
            <p className="login-note">
              {t("login.serverLabel")}: <span className="mono">{shownAddress}</span>
            </p>
          )}
        </div>
      </section>
    </div>
  );
}
