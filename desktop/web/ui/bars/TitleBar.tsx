// The window's own title bar: the window has no system frame. Its empty
// stretches carry the drag attribute themselves, since the host tests the
// pressed element, not its ancestors.
import { useCallback, useRef, useState } from "react";
import { Menu, Minus, Plus, RefreshCw, Settings, Square, X } from "lucide-react";
import { useLanguage } from "../lang/language";
import { useMenuDismiss } from "../shared/menu-dismiss";

export interface TitleBarProps {
  /** Inside the desktop shell: the app menu and the window buttons show. */
  desktop: boolean;
  maximized: boolean;
  onMinimize(): void;
  onToggleMaximize(): void;
  onClose(): void;
  onNewChat(): void;
  onSettings(): void;
  onCheckUpdates(): void;
  onQuit(): void;
}

export function RestoreGlyph() {
  return (
    <svg width="12" height="12" viewBox="0 0 12 12" fill="none" aria-hidden="true">
      <rect x="3.2" y="1.2" width="7.6" height="7.6" rx="1.2" stroke="currentColor" strokeWidth="1.1" />
      <path d="M8.8 3.2V8.8H3.2" stroke="currentColor" strokeWidth="1.1" />
    </svg>
  );
}

const drag = { "data-drag-region": "" };

export function TitleBar(p: TitleBarProps) {
  const { desktop, maximized, onNewChat, onSettings, onCheckUpdates, onQuit } = p;
  const { t } = useLanguage();
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);

  const closeMenu = useCallback(() => setMenuOpen(false), []);
  useMenuDismiss(menuOpen, menuRef, closeMenu);

  const entry = (run: () => void) => () => {
    setMenuOpen(false);
    run();
  };

  return (
    <header className={"titlebar" + (maximized ? " is-maximized" : "")} {...drag}>
      <div className="titlebar-brand" {...drag}>
        {desktop && (
          <div className="titlebar-menu" ref={menuRef}>
            <button
              type="button"
              className="titlebar-menu-btn"
              title={t("titlebar.menu")}
              aria-label={t("titlebar.menu")}
              aria-haspopup="menu"
              aria-expanded={menuOpen}
              onClick={() => setMenuOpen((open) => !open)}
            >
              <Menu size={15} />
            </button>
            {menuOpen && (
              <div className="app-menu" role="menu">
                <button type="button" role="menuitem" className="app-menu-item" onClick={entry(onNewChat)}>
                  <Plus size={14} />
                  <span>{t("menu.newChat")}</span>
                  <span className="app-menu-key">Ctrl N</span>
                </button>
                <button type="button" role="menuitem" className="app-menu-item" onClick={entry(onSettings)}>
                  <Settings size={14} />
                  <span>{t("menu.settings")}</span>
                  <span className="app-menu-key">Ctrl ,</span>
                </button>
                <button type="button" role="menuitem" className="app-menu-item" onClick={entry(onCheckUpdates)}>
                  <RefreshCw size={14} />
                  <span>{t("menu.updates")}</span>
                </button>
                <div className="app-menu-sep" role="separator" />
                <button type="button" role="menuitem" className="app-menu-item is-danger" onClick={onQuit}>
                  <X size={14} />
                  <span>{t("menu.quit")}</span>
                </button>
              </div>
            )}
          </div>
        )}
        <img className="titlebar-mark" src="/mark.svg" alt="" draggable={false} />
        <span className="titlebar-name" {...drag}>
          Corvane Studio
        </span>
      </div>
      <div className="titlebar-drag" {...drag} />
      {desktop && (
        <div className="window-controls">
          <button
            type="button"
            title={t("titlebar.minimize")}
            aria-label={t("titlebar.minimize")}
            onClick={p.onMinimize}
          >
            <Minus size={15} />
          </button>
          <button
            type="button"
            title={maximized ? t("titlebar.restore") : t("titlebar.maximize")}
            aria-label={maximized ? t("titlebar.restore") : t("titlebar.maximize")}
            onClick={p.onToggleMaximize}
          >
            {maximized ? <RestoreGlyph /> : <Square size={12} />}
          </button>
          <button
            type="button"
            className="is-close"
            title={t("titlebar.close")}
            aria-label={t("titlebar.close")}
            onClick={p.onClose}
          >
            <X size={15} />
          </button>
        </div>
      )}
    </header>
  );
}
