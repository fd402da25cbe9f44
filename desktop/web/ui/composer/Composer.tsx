// The message input: text, attachments, model and permission pickers, and
// send or stop. The attachments belong to the controller; the composer keeps
// only the text, the notice line and which menu is open.
import { useCallback, useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent } from "react";
import { ArrowUp, Check, ChevronDown, ChevronUp, FileText, Image, LoaderCircle, Square, X } from "lucide-react";
import type { Attachment, PermissionMode } from "../../engine/conversation";
import type { ModelEntry } from "../../engine/service/wire-types";
import { useLanguage } from "../lang/language";
import { ShownText, shownString } from "../shown-text/ShownText";
import { browserReaders, readPick, type FileReaders, type Notice, type PickKind } from "./attachment-reads";
import { currentPermission, permissionOptions } from "./permission-options";
import { useMenuDismiss } from "../shared/menu-dismiss";

export interface ComposerProps {
  disabled: boolean;
  streaming: boolean;
  models: ModelEntry[];
  model: ModelEntry | null;
  onModel: (id: string) => void;
  visionEnabled: boolean;
  attachments: Attachment[];
  onAttachmentsChange: (attachments: Attachment[]) => void;
  onSend: (text: string, attachments: Attachment[]) => void;
  onStop: () => void;
  workspace: string;
  selectedSkillCount: number;
  permission: PermissionMode;
  onPermission: (mode: PermissionMode) => void;
  /** Each change (from 0 up) puts the focus in the text box. */
  focusRequest?: number;
  /** How picked files are read; the browser's unless a test gives its own. */
  readers?: FileReaders;
}

const textAccept = ".txt,.md,.ts,.tsx,.js,.jsx,.json,.css,.html,.rs,.go,.py,.toml,.yaml,.yml,.sql,.sh,.csv,.log";
const imageAccept = "image/png,image/jpeg,image/webp,image/gif";

export function folderName(path: string): string {
  return path.split(/[\\/]/).pop() ?? "";
}

function formatNumber(value: unknown, locale: string): string | null {
  return typeof value === "number" && Number.isFinite(value) ? new Intl.NumberFormat(locale).format(value) : null;
}

export function Composer(props: ComposerProps) {
  const {
    disabled, streaming, models, model, onModel, visionEnabled, attachments, onAttachmentsChange, onSend, onStop,
    workspace, selectedSkillCount, permission, onPermission, focusRequest = 0, readers = browserReaders,
  } = props;
  const { t, locale } = useLanguage();
  const [text, setText] = useState("");
  const [notice, setNotice] = useState<Notice | null>(null);
  const [modelOpen, setModelOpen] = useState(false);
  const [permOpen, setPermOpen] = useState(false);
  const area = useRef<HTMLTextAreaElement | null>(null);
  const textPicker = useRef<HTMLInputElement | null>(null);
  const imagePicker = useRef<HTMLInputElement | null>(null);
  const modelArea = useRef<HTMLDivElement | null>(null);
  const permArea = useRef<HTMLDivElement | null>(null);
  // The attachments as they are now, also between a change and the next render:
  // a pick that ends after a send or after another pick adds to these.
  const current = useRef(attachments);
  current.current = attachments;
  const change = useRef(onAttachmentsChange);
  change.current = onAttachmentsChange;
  const picks = useRef<Promise<void>>(Promise.resolve());

  const closeModel = useCallback(() => setModelOpen(false), []);
  const closePerm = useCallback(() => setPermOpen(false), []);
  useMenuDismiss(modelOpen, modelArea, closeModel);
  useMenuDismiss(permOpen, permArea, closePerm);

  useEffect(() => {
    if (focusRequest > 0) area.current?.focus();
  }, [focusRequest]);

  useEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = Math.min(220, el.scrollHeight) + "px";
  }, [text]);

  const setAttachments = (next: Attachment[]) => {
    current.current = next;
    change.current(next);
  };

  const send = () => {
    const trimmed = text.trim();
    if (disabled || streaming || trimmed === "") return;
    onSend(trimmed, current.current);
    setText("");
    setAttachments([]);
    window.setTimeout(() => area.current?.focus(), 0);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    // WebKit can deliver the Enter that commits a composition after compositionend, as key code 229.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    send();
  };

  const onPick = (kind: PickKind) => (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    if (textPicker.current) textPicker.current.value = "";
    if (imagePicker.current) imagePicker.current.value = "";
    if (files.length === 0) return;
    // Picks are taken one after another, each from the attachments the last one left.
    picks.current = picks.current.then(async () => {
      setNotice(null);
      const images = current.current.filter((a) => a.kind === "image").length;
      const result = await readPick(files, kind, images, readers);
      if (result.notice) setNotice(result.notice);
      setAttachments([...current.current, ...result.added]);
    });
  };

  const option = currentPermission(permission);
  const skills = selectedSkillCount > 0 ? t("composer.skills", { n: selectedSkillCount }) : "";
  const folder = workspace ? folderName(workspace) : null;
  const blank = text.trim() === "";
  return (
    <div className="composer-wrap">
      <div className={streaming ? "composer is-streaming" : "composer"}>
        {attachments.length > 0 ? (
          <div className="attach-row">
            {attachments.map((a) => (
              <span key={a.id} className="attach-chip">
                {a.kind === "image" ? <Image size={14} /> : <FileText size={14} />}
                <span className="attach-name" title={a.name}>{a.name}</span>
                <button
                  type="button"
                  className="attach-remove"
                  title={t("composer.removeAttachment")}
                  onClick={() => setAttachments(current.current.filter((x) => x.id !== a.id))}
                >
                  <X size={12} />
                </button>
              </span>
            ))}
          </div>
        ) : null}
        <textarea
          ref={area}
          rows={1}
          spellCheck={false}
          disabled={disabled}
          value={text}
          placeholder={t(streaming ? "composer.streaming" : "composer.placeholder")}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <div className="composer-bar">
          <button type="button" className="icon-btn" title={t("composer.attachText")} disabled={disabled} onClick={() => textPicker.current?.click()}>
            <FileText size={16} />
          </button>
          <button
            type="button"
            className="icon-btn"
            title={t(visionEnabled ? "composer.attachImage" : "composer.noVision")}
            disabled={disabled || !visionEnabled}
            onClick={() => imagePicker.current?.click()}
          >
            <Image size={16} />
          </button>
          <input ref={textPicker} type="file" hidden multiple accept={textAccept} data-picker="text" onChange={onPick("text")} />
          <input ref={imagePicker} type="file" hidden multiple accept={imageAccept} data-picker="image" onChange={onPick("image")} />
          <div className="model-area" ref={modelArea}>
            <button
              type="button"
              className="model-pick"
              title={t("composer.model")}
              aria-haspopup="menu"
              aria-expanded={modelOpen}
              disabled={disabled}
              onClick={() => {
                setPermOpen(false);
                setModelOpen((o) => !o);
              }}
            >
              <span>{model ? model.display_name : t("composer.model")}</span>
              <ChevronUp size={13} />
            </button>
            {modelOpen ? (
              <div className="menu model-menu composer-model-menu">
                <div className="menu-label">{t("composer.modelMenu")}</div>
                {models.map((entry) => {
                  const credits = formatNumber(entry.corvane?.credits_per_1m_input, locale);
                  const size = entry.corvane?.context_window;
                  const context = typeof size === "number" && Number.isFinite(size) ? t("composer.contextK", { n: Math.round(size / 1000) }) : null;
                  const active = model?.id === entry.id;
                  return (
                    <button
                      key={entry.id}
                      type="button"
                      className={active ? "menu-item is-active" : "menu-item"}
                      onClick={() => {
                        onModel(entry.id);
                        setModelOpen(false);
                      }}
                    >
                      <span className="menu-item-text">
                        <strong>{entry.display_name}</strong>
                        <span className="menu-item-sub">
                          {[credits !== null ? t("composer.creditsIn", { value: credits }) : null, context].filter(Boolean).join(" · ")}
                        </span>
                      </span>
                      {active ? <Check size={14} /> : null}
                    </button>
                  );
                })}
              </div>
            ) : null}
          </div>
          <span className="composer-context">
            {folder !== null ? <span className="context-part" title={shownString(workspace, t)}><ShownText text={folder} /></span> : null}
            {folder !== null && skills ? <span className="context-dot">·</span> : null}
            {skills ? <span className="context-part">{skills}</span> : null}
          </span>
          {streaming ? (
            <button type="button" className="send-btn stop" title={t("composer.stop")} onClick={onStop}>
              <Square size={12} fill="currentColor" />
            </button>
          ) : (
            <button type="button" className="send-btn" title={t("composer.send")} disabled={disabled || blank} onClick={send}>
              {disabled ? <LoaderCircle size={15} className="spin" /> : <ArrowUp size={15} />}
            </button>
          )}
        </div>
      </div>
      <div className="composer-meta">
        <span className="composer-hint">{notice ? t(notice.key, notice.name !== undefined ? { name: notice.name } : undefined) : t("composer.enterHint")}</span>
        <div className="perm-area" ref={permArea}>
          <button
            type="button"
            className={"composer-perm is-" + option.id}
            title={t(option.descKey)}
            aria-haspopup="menu"
            aria-expanded={permOpen}
            onClick={() => {
              setModelOpen(false);
              setPermOpen((o) => !o);
            }}
          >
            <option.Icon size={13} />
            <span>{t(option.labelKey)}</span>
            <ChevronDown size={12} />
          </button>
          {permOpen ? (
            <div className="menu perm-menu" role="menu">
              {permissionOptions.map((entry) => {
                const checked = entry.id === option.id;
                return (
                  <button
                    key={entry.id}
                    type="button"
                    role="menuitemradio"
                    aria-checked={checked}
                    className={checked ? "menu-item is-active" : "menu-item"}
                    onClick={() => {
                      onPermission(entry.id);
                      setPermOpen(false);
                    }}
                  >
                    <entry.Icon size={16} />
                    <span className="menu-item-text">
                      <strong>{t(entry.labelKey)}</strong>
                      <span className="menu-item-sub">{t(entry.descKey)}</span>
                    </span>
                    {checked ? <Check size={14} /> : null}
                  </button>
                );
              })}
            </div>
          ) : null}
        </div>
        <span className="composer-auto" title={t("perm.autoTitle")}>
          <span className="auto-dot" />
          {t("perm.auto")}
        </span>
      </div>
    </div>
  );
}
