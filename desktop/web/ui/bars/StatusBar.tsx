import { Folder, ShieldCheck, Sparkles } from "lucide-react";
import type { PermissionMode } from "../../engine/conversation";
import type { AccountSummary, ModelEntry } from "../../engine/service/wire-types";
import { useLanguage } from "../lang/language";
import { ShownText, shownString } from "../shown-text/ShownText";
import { balanceText } from "../shared/balance";

export interface StatusBarProps {
  workspace: string;
  model: ModelEntry | null;
  permission: PermissionMode;
  me: AccountSummary | null;
  version: string;
}

/** The folder's own name: the last non-empty part between "\" and "/". */
export function folderName(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== "");
  return parts.at(-1) ?? path;
}

const permissionLabels: Record<string, string> = { auto: "perm.auto.label", full: "perm.full.label" };

export function StatusBar({ workspace, model, permission, me, version }: StatusBarProps) {
  const { t } = useLanguage();
  const hasWorkspace = workspace.trim() !== "";
  const mode = permission === "auto" || permission === "full" ? permission : "ask";
  return (
    <footer className="statusbar">
      <span className="status-chip" title={hasWorkspace ? shownString(workspace, t) : undefined}>
        <Folder size={12} />
        <span className="status-text">{hasWorkspace ? <ShownText text={folderName(workspace)} /> : t("status.noWorkspace")}</span>
      </span>
      <span className="status-chip">
        <Sparkles size={12} />
        <span className="status-text">{model?.display_name || "—"}</span>
      </span>
      <span className={"status-chip is-" + mode}>
        <ShieldCheck size={12} />
        <span className="status-text">{t(permissionLabels[mode] ?? "perm.ask.label")}</span>
      </span>
      <span className="status-spacer" />
      <span className="status-chip">{balanceText(me, t)}</span>
      <span className="status-chip mono-sm">v{version || "—"}</span>
      <span className="status-chip status-online" title={t("status.online")}>
        <span className="online-dot" />
        {t("status.online")}
      </span>
    </footer>
  );
}
