// One in-page modal at a time in place of the browser's confirm, alert and
// prompt; the answer comes back as the result of the call.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Info, Trash2, TriangleAlert } from "lucide-react";
import { useLanguage } from "../lang/language";
import { ErrorBoundary } from "../shared/ErrorBoundary";
import { claimEscape } from "../shared/overlay-escape";
import type { DialogOptions, DialogTone } from "../shared/dialog-options";

export type DialogKind = "confirm" | "alert" | "prompt";
export interface DialogService {
  confirm(options: DialogOptions): Promise<boolean>;
  prompt(options: DialogOptions): Promise<string | null>;
  alert(options: DialogOptions): Promise<void>;
}

interface OpenRequest {
  kind: DialogKind;
  options: DialogOptions;
  /** confirmed, with the prompt's trimmed text (null when blank) */
  settle(confirmed: boolean, text: string | null): void;
}

const DialogContext = createContext<DialogService | null>(null);

export function useDialog(): DialogService {
  const service = useContext(DialogContext);
  if (!service) throw new Error("useDialog must be used inside DialogProvider");
  return service;
}

const toneIcons = { danger: Trash2, warning: TriangleAlert, info: Info } as const;

export function DialogProvider({ children }: { children: ReactNode }) {
  const [request, setRequest] = useState<OpenRequest | null>(null);
  const [input, setInput] = useState("");
  const requestRef = useRef<OpenRequest | null>(null);

  const open = useCallback((kind: DialogKind, options: DialogOptions, settle: OpenRequest["settle"]) => {
    // A second request replaces the first, which settles as cancelled.
    requestRef.current?.settle(false, null);
    const next: OpenRequest = {
      kind,
      options,
      settle: (confirmed, text) => {
        if (requestRef.current !== next) return;
        requestRef.current = null;
        setRequest(null);
        settle(confirmed, text);
      },
    };
    requestRef.current = next;
    setInput(kind === "prompt" ? (options.defaultValue ?? "") : "");
    setRequest(next);
  }, []);

  const service = useMemo<DialogService>(
    () => ({
      confirm: (options) => new Promise((resolve) => open("confirm", options, (ok) => resolve(ok))),
      prompt: (options) => new Promise((resolve) => open("prompt", options, (ok, text) => resolve(ok ? text : null))),
      alert: (options) => new Promise((resolve) => open("alert", options, () => resolve())),
    }),
    [open],
  );

  return (
    <DialogContext.Provider value={service}>
      {children}
      {request && (
        <ErrorBoundary>
          <DialogView request={request} input={input} onInput={setInput} />
        </ErrorBoundary>
      )}
    </DialogContext.Provider>
  );
}

function DialogView({ request, input, onInput }: { request: OpenRequest; input: string; onInput(text: string): void }) {
  const { t } = useLanguage();
  const { kind, options } = request;
  const confirmRef = useRef<HTMLButtonElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const tone: DialogTone = options.tone ?? (options.danger ? "danger" : "info");
  const Icon = toneIcons[tone];
  const trimmed = input.trim();

  const cancel = () => request.settle(false, null);
  const confirm = () => request.settle(true, kind === "prompt" ? trimmed || null : null);

  useEffect(() => {
    const timer = setTimeout(() => (kind === "prompt" ? inputRef.current : confirmRef.current)?.focus(), 30);
    return () => clearTimeout(timer);
  }, [request, kind]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        if (!claimEscape(event, "dialog")) return;
        event.preventDefault();
        cancel();
      } else if (event.key === "Enter" && kind !== "alert") {
        // A focused button answers for itself: Enter on "Cancel" must never confirm.
        const focused = document.activeElement;
        const onOtherButton = focused instanceof HTMLButtonElement && focused !== confirmRef.current;
        if (onOtherButton) return;
        event.preventDefault();
        if (kind === "prompt" && trimmed === "") return;
        confirm();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  return (
    <div className="modal-backdrop dialog-backdrop" data-overlay="dialog" onMouseDown={cancel}>
      <div
        className={"dialog tone-" + tone}
        role="dialog"
        aria-modal="true"
        aria-labelledby="cv-dialog-title"
        onMouseDown={(event) => event.stopPropagation()}
      >
        <div className={"dialog-icon tone-" + tone}>
          <Icon size={18} />
        </div>
        <div className="dialog-copy">
          <h2 id="cv-dialog-title">{options.title}</h2>
          {options.body && <p>{options.body}</p>}
          {kind === "prompt" && (
            <input
              ref={inputRef}
              className="dialog-input"
              value={input}
              placeholder={options.placeholder}
              spellCheck={false}
              onChange={(event) => onInput(event.target.value)}
            />
          )}
        </div>
        <div className="dialog-actions">
          {kind !== "alert" && (
            <button type="button" className="btn ghost" onClick={cancel}>
              {options.cancelLabel ?? t("dialog.cancel")}
            </button>
          )}
          <button
            ref={confirmRef}
            type="button"
            className={options.danger ? "btn danger" : "btn primary"}
            onClick={confirm}
          >
            {options.confirmLabel ?? (kind === "alert" ? t("dialog.ok") : t("settings.save"))}
          </button>
        </div>
      </div>
    </div>
  );
}
