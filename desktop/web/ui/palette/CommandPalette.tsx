// A filterable list of the controller's actions (Ctrl+K).
import { useEffect, useMemo, useRef, useState } from "react";
import { CornerDownLeft, Search } from "lucide-react";
import { useLanguage } from "../lang/language";
import type { PaletteAction } from "./palette-action";
import { claimEscape } from "../shared/overlay-escape";

export interface CommandPaletteProps {
  open: boolean;
  onClose(): void;
  actions: PaletteAction[];
}

export function filterActions(actions: PaletteAction[], query: string): PaletteAction[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return actions;
  return actions.filter(
    (action) => action.label.toLowerCase().includes(needle) || action.detail.toLowerCase().includes(needle),
  );
}

export function CommandPalette({ open, onClose, actions }: CommandPaletteProps) {
  const { t } = useLanguage();
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) return;
    setQuery("");
    setActive(0);
    const timer = setTimeout(() => inputRef.current?.focus(), 20);
    return () => clearTimeout(timer);
  }, [open]);

  const items = useMemo(() => filterActions(actions, query), [actions, query]);
  if (!open) return null;

  const run = (action: PaletteAction) => {
    onClose();
    action.run();
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      setActive((index) => Math.min(index + 1, Math.max(items.length - 1, 0)));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setActive((index) => Math.max(index - 1, 0));
    } else if (event.key === "Enter") {
      event.preventDefault();
      const item = items[active];
      if (item) run(item);
    } else if (event.key === "Escape") {
      if (claimEscape(event.nativeEvent, "palette")) onClose();
    }
  };

  return (
    <div className="modal-backdrop palette-backdrop" data-overlay="palette" onMouseDown={onClose}>
      <div className="palette" onMouseDown={(event) => event.stopPropagation()}>
        <div className="palette-input">
          <Search size={17} />
          <input
            ref={inputRef}
            value={query}
            placeholder={t("palette.search")}
            spellCheck={false}
            onChange={(event) => {
              setQuery(event.target.value);
              setActive(0);
            }}
            onKeyDown={onKeyDown}
          />
          <span className="kbd">ESC</span>
        </div>
        <div className="palette-list">
          {items.length === 0 ? (
            <div className="palette-empty">{t("palette.empty")}</div>
          ) : (
            items.map((item, index) => (
              <button
                key={item.id}
                type="button"
                className={"palette-item" + (index === active ? " is-active" : "")}
                onMouseEnter={() => setActive(index)}
                onClick={() => run(item)}
              >
                <span className="palette-text">
                  <strong>{item.label}</strong>
                  <small>{item.detail}</small>
                </span>
                {index === active && <CornerDownLeft size={14} />}
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
