// One message: the user's bubble, or an answer with its head, run trace,
// tool steps, Markdown body and actions.
import { memo } from "react";
import { Check, Copy, FileText, Image, RotateCcw } from "lucide-react";
import { modeById } from "../../engine/run/work-modes";
import type { ToolContext } from "../../engine/tools/tool-types";
import type { ThreadMessage } from "../../engine/conversation";
import { useLanguage } from "../lang/language";
import { MarkdownView } from "../markdown/MarkdownView";
import { streamStats } from "../markdown/block-split";
import { copyText, useCopiedFlag } from "../markdown/copy-text";
import { clockTime, creditsValue } from "./chat-values";
import { RunTrace } from "./RunTrace";
import { StaticAnswer } from "./StaticAnswer";
import { StepList } from "./StepList";

export interface MessageViewProps {
  message: ThreadMessage;
  streaming: boolean;
  last: boolean;
  onRegenerate: () => void;
  onDecide: (messageId: string, stepId: string, allow: boolean) => void;
  /** Set only on the live run's message: the workspace and permission it started with. */
  live?: ToolContext | null;
}

function UserMessage({ message }: { message: ThreadMessage }) {
  const attachments = message.attachments ?? [];
  return (
    <div className="message user">
      <div className="user-bubble">
        {attachments.length > 0 ? (
          <div className="msg-attach-row">
            {attachments.map((a) => (
              <span key={a.id} className="msg-attach">
                {a.kind === "image" ? <Image size={13} /> : <FileText size={13} />}
                {a.name}
              </span>
            ))}
          </div>
        ) : null}
        {message.content !== "" ? <div className="user-text">{message.content}</div> : null}
      </div>
    </div>
  );
}

function Body({ message, streaming }: { message: ThreadMessage; streaming: boolean }) {
  const { t } = useLanguage();
  if (message.content !== "") {
    return (
      <>
        {streaming ? <MarkdownView content={message.content} paced /> : <StaticAnswer content={message.content} />}
        {streaming || message.error ? <span className="stream-cursor" aria-hidden="true" /> : null}
      </>
    );
  }
  if (streaming) {
    return (
      <span className="typing" aria-hidden="true">
        <span />
        <span />
        <span />
      </span>
    );
  }
  return <p className="error-text">{t(message.error ? "chat.failedAnswer" : "chat.noAnswer")}</p>;
}

function AnswerActions({ message, last, onRegenerate }: { message: ThreadMessage; last: boolean; onRegenerate: () => void }) {
  const { t } = useLanguage();
  const [copied, markCopied] = useCopiedFlag();
  return (
    <div className="message-actions">
      <button type="button" className="msg-action" title={t("chat.copyTitle")} onClick={() => copyText(message.content, markCopied)}>
        {copied ? <Check size={13} /> : <Copy size={13} />}
        <span>{copied ? t("chat.copied") : t("chat.copy")}</span>
      </button>
      {last && !message.error ? (
        <button type="button" className="msg-action" title={t("chat.regenerateTitle")} onClick={onRegenerate}>
          <RotateCcw size={13} />
          <span>{t("chat.regenerate")}</span>
        </button>
      ) : null}
    </div>
  );
}

export const MessageView = memo(function MessageView({ message, streaming, last, onRegenerate, onDecide, live = null }: MessageViewProps) {
  const { t, locale } = useLanguage();
  streamStats.messagesRendered += 1;
  if (message.role === "user") return <UserMessage message={message} />;
  const modeName = message.route ? modeById(message.route.primary).name : null;
  const credits = (message.creditsMilli ?? 0) > 0 ? creditsValue(message.creditsMilli, locale) : "";
  return (
    <div className={message.error ? "message assistant is-error" : "message assistant"} data-message={message.id}>
      <div className="message-head">
        <img className="message-mark" src="/mark.svg" alt="" />
        <span className="message-name">Corvane</span>
        {message.route ? (
          <span className="route-chip" title={message.route.reason}>
            {"Auto · " + modeName}
          </span>
        ) : null}
        <span className="message-time">{clockTime(message.createdAt)}</span>
        {credits ? <span className="credits-chip">{t("chat.credits", { value: credits })}</span> : null}
      </div>
      {message.subagents && message.subagents.length > 0 ? (
        <RunTrace primary={modeName ?? "Auto"} subagents={message.subagents} live={live !== null} />
      ) : null}
      {message.steps && message.steps.length > 0 ? (
        <StepList steps={message.steps} messageId={message.id} onDecide={onDecide} live={live} />
      ) : null}
      <div className="message-body">
        <Body message={message} streaming={streaming} />
      </div>
      {!streaming && message.content !== "" ? <AnswerActions message={message} last={last} onRegenerate={onRegenerate} /> : null}
    </div>
  );
});
