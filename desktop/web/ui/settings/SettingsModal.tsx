// The settings dialog: account, service address, skills folder, desktop switches, local
// data, updates and sign-out. Mounted with the main screen and kept while it shows, so its
// own state (the typed address) survives closing and reopening. The switches show the
// controller's values and flip through its operations.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { ExternalLink, FolderOpen, LogOut, RefreshCw, Trash2, X } from "lucide-react";
import { defaultBaseUrl } from "../../engine/service/session-store";
import type { AccountSummary, SessionUser } from "../../engine/service/wire-types";
import type { UpdateStatus } from "../updates/update-types";
import type { DialogOptions } from "../shared/dialog-options";
import type { Translate } from "../shared/translate-type";
import { balanceText } from "../shared/balance";
import "./settings.css";


export interface SettingsModalProps {
  open: boolean;
  onClose(): void;
  user: SessionUser;
  me: AccountSummary | null;
  baseUrl: string;
  skillsDir: string;
  appVersion: string;
  updateStatus: UpdateStatus;
  updateError: string;
  /** Why the last update check failed; empty unless it did. */
  updateCheckError: string;
  onCheckUpdates(): void;
  onSignOut(): void;
  /** Resolves null once stored, or the failure text shown under the field. */
  onServerChange(server: string): Promise<string | null> | void;
  onClearThreads(): void;
  /** The language's bound lookup and the dialog service's confirm. */
  t: Translate;
  confirm(options: DialogOptions): Promise<boolean>;
  /** Inside the desktop shell: the desktop switches show. */
  desktop: boolean;
  launchAtLogin: boolean;
  onLaunchAtLoginChange(on: boolean): void;
  closeToTray: boolean;
  onCloseToTrayChange(on: boolean): void;
  /** Opens the skills folder (or copies its path where it cannot be opened). */
  onOpenSkills(): void;
}

function copyText(text: string): void {
  try {
    void navigator.clipboard?.writeText(text).catch(() => {});
  } catch {
    // not reported
  }
}

function Switch(props: { on: boolean; label: string; help: string; onClick(): void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={props.on}
      className={props.on ? "setting-toggle is-on" : "setting-toggle"}
      onClick={props.onClick}
    >
      <span className="setting-toggle-text">
        <b>{props.label}</b>
        <small>{props.help}</small>
      </span>
      <span className="switch" aria-hidden="true" />
    </button>
  );
}

const keepInside = (e: MouseEvent) => e.stopPropagation();

export function SettingsModal(p: SettingsModalProps) {
  const { t } = p;
  const [server, setServer] = useState(p.baseUrl);
  const [serverError, setServerError] = useState("");
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  if (!p.open) return null;

  const trimmed = server.trim();
  const name = p.user.name ?? "";
  const initials = (name || p.user.email).slice(0, 2).toUpperCase();
  const checking = p.updateStatus === "checking";

  const saveServer = async () => {
    const ok = await p.confirm({
      title: t("settings.changeServerConfirm"),
      body: t("settings.changeServerBody"),
      confirmLabel: t("settings.save"),
      tone: "warning",
    });
    if (!ok) return;
    setServerError("");
    try {
      const failure = await p.onServerChange(trimmed);
      if (live.current && typeof failure === "string" && failure !== "") setServerError(failure);
    } catch (error) {
      if (live.current) setServerError(error instanceof Error ? error.message : String(error));
    }
  };

  const clearThreads = async () => {
    const ok = await p.confirm({
      title: t("settings.clearConfirm"),
      body: t("settings.clearBody"),
      confirmLabel: t("common.delete"),
      danger: true,
    });
    if (ok) p.onClearThreads();
  };

  return (
    <div className="modal-backdrop" data-overlay="settings" onMouseDown={p.onClose}>
      <div className="modal settings-modal" role="dialog" aria-modal="true" aria-labelledby="cv-settings-title" onMouseDown={keepInside}>
        <div className="modal-head">
          <div>
            <h2 id="cv-settings-title">{t("settings.title")}</h2>
            <p>{t("settings.sub")}</p>
          </div>
          <button type="button" className="icon-btn" title={t("update.close")} aria-label={t("update.close")} onClick={p.onClose}>
            <X size={17} />
          </button>
        </div>

        <div className="settings-section">
          <div className="account-row settings-account">
            <div className="account-avatar">{initials}</div>
            <div className="settings-account-name">
              <div>{name || t("app.userFallback")}</div>
              <small>{p.user.email}</small>
            </div>
            <span className="badge">{p.me?.plan?.name || "-"}</span>
          </div>
          <div className="settings-grid">
            <div>
              <div className="setting-label">{t("settings.available")}</div>
              <div className="settings-value">
                {balanceText(p.me, t, "-")}
              </div>
            </div>
            <div>
              <div className="setting-label">{t("settings.device")}</div>
              <div className="settings-value mono-sm">{p.user.email !== "" ? t("settings.deviceActive") : "-"}</div>
            </div>
          </div>
        </div>

        <section className="settings-section">
          <h3>{t("settings.server")}</h3>
          <p className="settings-help">{t("settings.serverHelp")}</p>
          <form
            className="inline-form"
            onSubmit={(e) => {
              e.preventDefault();
              if (trimmed !== "" && trimmed !== p.baseUrl) void saveServer();
            }}
          >
            <input
              aria-label={t("settings.server")}
              spellCheck={false}
              value={server}
              onChange={(e) => setServer(e.target.value)}
            />
            <button type="submit" className="btn" disabled={trimmed === "" || trimmed === p.baseUrl}>
              {t("settings.save")}
            </button>
          </form>
          {serverError !== "" && <p className="settings-note is-error" role="alert">{serverError}</p>}
        </section>

        <section className="settings-section">
          <h3>{t("settings.localSkills")}</h3>
          <p className="settings-help">{t("settings.skillsHelp")}</p>
          <div className="settings-actions">
            <button type="button" className="btn ghost" onClick={p.onOpenSkills}>
              <FolderOpen size={15} />
              {t("settings.openSkills")}
            </button>
            <button type="button" className="btn ghost" onClick={() => copyText(p.skillsDir)}>
              {t("settings.copyPath")}
            </button>
          </div>
        </section>

        {p.desktop && (
          <section className="settings-section">
            <h3>{t("settings.desktop")}</h3>
            <p className="settings-help">{t("settings.desktopHelp")}</p>
            <div className="setting-toggles">
              <Switch
                on={p.launchAtLogin}
                label={t("settings.launchAtLogin")}
                help={t("settings.launchAtLoginHelp")}
                onClick={() => p.onLaunchAtLoginChange(!p.launchAtLogin)}
              />
              <Switch
                on={p.closeToTray}
                label={t("settings.closeToTray")}
                help={t("settings.closeToTrayHelp")}
                onClick={() => p.onCloseToTrayChange(!p.closeToTray)}
              />
            </div>
          </section>
        )}

        <section className="settings-section">
          <h3>{t("settings.localData")}</h3>
          <p className="settings-help">{t("settings.localDataHelp")}</p>
          <button type="button" className="btn ghost danger" onClick={() => void clearThreads()}>
            <Trash2 size={15} />
            {t("settings.clearThreads")}
          </button>
        </section>

        <section className="settings-section">
          <h3>{t("settings.updates")}</h3>
          <p className="settings-help">{t("settings.version", { version: p.appVersion || "—" })}</p>
          <div className="settings-actions">
            <button type="button" className="btn ghost" disabled={checking} onClick={p.onCheckUpdates}>
              <RefreshCw size={15} className={checking ? "spin" : undefined} />
              {checking ? t("settings.checking") : t("settings.checkUpdates")}
            </button>
            {p.updateStatus === "latest" && <span className="settings-note">{t("settings.upToDate")}</span>}
            {p.updateStatus === "error" && (
              <span className="settings-note is-error">{p.updateError || t("update.checkFailed")}</span>
            )}
          </div>
          {p.updateStatus === "error" && !p.updateError && p.updateCheckError && (
            <p className="settings-reason">{p.updateCheckError}</p>
          )}
        </section>

        <div className="settings-footer">
          <span>{"Corvane Studio " + p.appVersion}</span>
          <a href={defaultBaseUrl} target="_blank" rel="noreferrer" onClick={(e) => e.preventDefault()}>
            <ExternalLink size={13} />
            corvane
          </a>
          <button type="button" className="btn danger" onClick={p.onSignOut}>
            <LogOut size={15} />
            {t("settings.signOut")}
          </button>
        </div>
      </div>
    </div>
  );
}
