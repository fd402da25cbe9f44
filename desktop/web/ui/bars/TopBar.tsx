import { Moon, PanelRight, Settings, Sun, Wallet } from "lucide-react";
import type { AccountSummary } from "../../engine/service/wire-types";
import { useLanguage } from "../lang/language";
import { LanguageSwitch } from "../lang/LanguageSwitch";
import type { Theme } from "../shared/theme";
import { balanceText } from "../shared/balance";

export interface TopBarProps {
  title: string;
  me: AccountSummary | null;
  theme: Theme;
  onTheme(): void;
  onSettings(): void;
  onToggleInspector(): void;
  inspectorOpen: boolean;
}

export function TopBar({ title, me, theme, onTheme, onSettings, onToggleInspector, inspectorOpen }: TopBarProps) {
  const { t } = useLanguage();
  const themeLabel = theme === "dark" ? t("topbar.toLight") : t("topbar.toDark");
  return (
    <header className="topbar">
      <div className="topbar-title" title={title}>
        {title}
      </div>
      <div className="topbar-actions">
        <span className="topbar-balance" title={t("topbar.balance")}>
          <Wallet size={14} />
          {balanceText(me, t)}
        </span>
        <LanguageSwitch compact />
        <button type="button" className="icon-btn" title={themeLabel} aria-label={themeLabel} onClick={onTheme}>
          {theme === "dark" ? <Sun size={16} /> : <Moon size={16} />}
        </button>
        <button
          type="button"
          className={"icon-btn" + (inspectorOpen ? " is-active" : "")}
          title={t("topbar.rightPanel")}
          aria-label={t("topbar.rightPanel")}
          aria-pressed={inspectorOpen}
          onClick={onToggleInspector}
        >
          <PanelRight size={16} />
        </button>
        <button
          type="button"
          className="icon-btn"
          title={t("topbar.settings")}
          aria-label={t("topbar.settings")}
          onClick={onSettings}
        >
          <Settings size={16} />
        </button>
      </div>
    </header>
  );
}
