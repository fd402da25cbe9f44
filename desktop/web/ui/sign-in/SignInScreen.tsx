// Device sign-in: the user approves a code in the browser while the controller
// polls. The screen keeps only the typed address, the copied mark and the
// second's tick of the countdown.
import { useEffect, useState } from "react";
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
import { clientVersion, defaultBaseUrl } from "../../engine/service/session-store";
import { useLanguage } from "../lang/language";
import { LanguageSwitch } from "../lang/LanguageSwitch";
import type { SignInFlow } from "./sign-in-flow";
import { copyText, formatRemaining } from "./sign-in-helpers";

export interface SignInScreenProps {
  initialBaseUrl: string;
  notice: string;
  flow: SignInFlow;
}

export function SignInScreen({ initialBaseUrl, notice, flow }: SignInScreenProps) {
  const { t } = useLanguage();
  const { phase, code, error, browserFailed, shownAddress, restart } = flow;
  const [server, setServer] = useState(initialBaseUrl);
  const [copied, setCopied] = useState(false);
  const [, setTick] = useState(0);

  useEffect(() => {
    const timer = setInterval(() => setTick((n) => n + 1), 1000);
    return () => clearInterval(timer);
  }, []);

  const start = () => {
    setCopied(false);
    void flow.start(server);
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
                onClick={start}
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
                  onClick={flow.openBrowser}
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
