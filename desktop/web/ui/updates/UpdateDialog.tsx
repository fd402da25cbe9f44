// The update dialog: what the check found, the download's progress, or why it failed.
import { useEffect, type MouseEvent } from "react";
import { CircleArrowUp, Download, LoaderCircle, RefreshCw, RotateCcw } from "lucide-react";
import { formatBytes } from "./format-bytes";
import type { UpdateFlowState } from "./update-types";
import type { Translate } from "../shared/translate-type";
import { claimEscape } from "../shared/overlay-escape";
import "./updates.css";

/** Rounded (halves up), 0 without a total, never above 100. */
export function updatePercent(progress: number, total: number): number {
  if (!total) return 0;
  return Math.min(100, Math.round((progress / total) * 100));
}

function heading(u: UpdateFlowState, t: Translate): string {
  switch (u.status) {
    case "latest":
      return t("update.latest");
    case "error":
      return u.errorStage === "install" ? t("update.error") : t("update.checkFailed");
    case "checking":
      return t("settings.checking");
    case "downloading":
      return t("update.downloading");
    case "installing":
      return t("update.preparing");
    default:
      return t("update.available");
  }
}

const keepInside = (e: MouseEvent) => e.stopPropagation();

export function UpdateDialog({ updater: u, t }: { updater: UpdateFlowState; t: Translate }) {
  const busy = u.status === "downloading" || u.status === "installing";
  const { visible, dismiss } = u;

  // Escape closes it like a press on the backdrop, when it is the overlay on top.
  useEffect(() => {
    if (!visible) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && claimEscape(event, "update") && !busy) dismiss();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [visible, busy, dismiss]);

  if (!visible) return null;
  const pct = updatePercent(u.progress, u.total);
  const Icon =
    u.status === "latest" ? CircleArrowUp : u.status === "error" ? RotateCcw : busy ? LoaderCircle : Download;

  return (
    <div className="modal-backdrop" data-overlay="update" onMouseDown={() => (busy ? undefined : u.dismiss())}>
      <div
        className="update-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="cv-update-title"
        onMouseDown={keepInside}
      >
        <div className={`update-icon is-${u.status}`}>
          <Icon size={20} className={busy ? "spin" : undefined} />
        </div>
        <div className="update-copy">
          <div className="eyebrow-sm">Corvane Studio</div>
          <h2 id="cv-update-title">{heading(u, t)}</h2>
          {u.status === "available" && (
            <>
              <p className="update-version">
                {t("update.current", { version: u.currentVersion })} → <b>{u.version}</b>
              </p>
              {u.notes !== "" && (
                <div className="update-notes">
                  <div className="update-notes-caption">{t("update.notes")}</div>
                  <div className="update-notes-text">{u.notes}</div>
                </div>
              )}
              <p className="update-help">{t("update.body", { version: u.version })}</p>
            </>
          )}
          {u.status === "latest" && <p className="update-help">{t("update.current", { version: u.currentVersion })}</p>}
          {busy && (
            <div className="update-progress">
              <div className="update-bar">
                <div
                  className="update-bar-fill"
                  style={{ width: `${u.status === "installing" ? 100 : pct}%` }}
                />
              </div>
              <div className="update-pct">
                {u.status === "installing"
                  ? t("update.preparing")
                  : u.total > 0
                    ? `${pct}% · ${formatBytes(u.progress)} / ${formatBytes(u.total)}`
                    : formatBytes(u.progress)}
              </div>
            </div>
          )}
          {u.status === "error" && (
            <p className="update-error">
              {u.errorStage === "install" && u.error !== "" ? u.error : t("update.checkFailedHint")}
            </p>
          )}
          {/* Why the check failed: no update key in this build, no answer from the feed, a feed it refused. */}
          {u.status === "error" && u.errorStage === "check" && u.checkError !== "" && (
            <p className="update-reason">{u.checkError}</p>
          )}
        </div>
        {!busy && (
          <div className="update-actions">
            {u.status === "available" && (
              <>
                <button type="button" className="btn ghost" onClick={u.dismiss}>
                  {t("update.later")}
                </button>
                <button type="button" className="btn primary" onClick={u.install}>
                  <Download size={15} />
                  {t("update.install")}
                </button>
              </>
            )}
            {u.status === "latest" && (
              <button type="button" className="btn" onClick={u.dismiss}>
                {t("update.close")}
              </button>
            )}
            {(u.status === "error" || u.status === "checking") && (
              <>
                <button type="button" className="btn ghost" onClick={u.dismiss}>
                  {t("update.close")}
                </button>
                <button
                  type="button"
                  className="btn primary"
                  disabled={u.status === "checking"}
                  onClick={() => u.check(true)}
                >
                  <RefreshCw size={15} className={u.status === "checking" ? "spin" : undefined} />
                  {u.status === "checking" ? t("settings.checking") : t("update.retry")}
                </button>
              </>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
