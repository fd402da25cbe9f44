// The middle column: the welcome view, or the open conversation following its
// growing answer. One scroll container serves both, so its listeners survive
// switching between them.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { PermissionMode, Thread } from "../../engine/conversation";
import type { ModelEntry } from "../../engine/service/wire-types";
import type { ToolContext } from "../../engine/tools/tool-types";
import type { Theme } from "../shared/theme";
import { MessageView } from "./MessageView";
import { WelcomeView } from "./WelcomeView";
import { useFollowBottom } from "./follow-bottom";
import { createAnswerShelf, type AnswerShelf } from "./answer-shelf";
import { AnswerShelfContext } from "./StaticAnswer";

/** The run in progress as it started. */
export interface LiveRunView {
  messageId: string;
  workspace: string;
  permission: PermissionMode;
}

export interface ChatViewProps {
  thread: Thread | null;
  model: ModelEntry | null;
  userName: string;
  theme: Theme;
  streaming: boolean;
  liveRun?: LiveRunView | null;
  onPrompt: (prompt: string) => void;
  onRegenerate: () => void;
  onDecide: (messageId: string, stepId: string, allow: boolean) => void;
}

function lastUserMessageId(messages: readonly { id: string; role: string }[]): string | undefined {
  for (let i = messages.length - 1; i >= 0; i--) if (messages[i].role === "user") return messages[i].id;
  return undefined;
}

export function ChatView({ thread, model, userName, theme, streaming, liveRun = null, onPrompt, onRegenerate, onDecide }: ChatViewProps) {
  const scroller = useRef<HTMLDivElement | null>(null);
  // Finished messages stay memoised while another streams, whatever callbacks the caller passes.
  const latest = useRef({ onRegenerate, onDecide });
  latest.current = { onRegenerate, onDecide };
  const regenerate = useCallback(() => latest.current.onRegenerate(), []);
  const decide = useCallback((messageId: string, stepId: string, allow: boolean) => latest.current.onDecide(messageId, stepId, allow), []);
  const bottom = useFollowBottom(scroller);
  const shelf = useAnswerShelf(scroller);
  const messages = thread?.messages ?? [];
  const last = messages[messages.length - 1];
  const liveContext = useMemo<ToolContext | null>(
    () => (liveRun ? { workspace: liveRun.workspace, mode: liveRun.permission } : null),
    [liveRun?.workspace, liveRun?.permission, liveRun?.messageId],
  );
  const liveMessage = liveRun ? messages.find((m) => m.id === liveRun.messageId) : undefined;
  const awaiting = (liveMessage?.steps ?? []).filter((s) => s.status === "awaiting").map((s) => s.id).join(" ");

  // The user's own new message (a send, a prompt card) brings the view back to the end and
  // follows from there, wherever the user had scrolled. A conversation opens at its end at
  // once, before it is drawn: the answers built are those in view there.
  const lastAsked = lastUserMessageId(messages);
  const seen = useRef<{ thread: string | undefined; ask: string | undefined }>({ thread: undefined, ask: lastAsked });
  const opening = useRef(false);
  useLayoutEffect(() => {
    const opened = seen.current.thread !== thread?.id;
    const asked = seen.current.ask !== lastAsked;
    seen.current = { thread: thread?.id, ask: lastAsked };
    opening.current = opened;
    if (opened) bottom.jump();
    else if (asked) bottom.pin();
    else bottom.follow();
  }, [messages.length, last?.content, streaming, lastAsked, thread?.id, bottom]);
  // After every commit: the answers placed in it that are in view are built before it is painted.
  useLayoutEffect(() => {
    shelf.followWith(bottom.follow);
    shelf.settle(opening.current ? bottom.jump : bottom.follow);
    opening.current = false;
  });

  useEffect(() => {
    if (!awaiting || !scroller.current) return;
    const newest = awaiting.split(" ").pop();
    const box = Array.from(scroller.current.querySelectorAll("[data-approval]")).find((el) => el.getAttribute("data-approval") === newest);
    if (box) bottom.reveal(box);
  }, [awaiting, bottom]);

  const welcome = messages.length === 0;
  return (
    <div className={welcome ? "chat-scroll welcome-scroll" : "chat-scroll"} ref={scroller} tabIndex={-1}>
      {welcome ? (
        <WelcomeView model={model} userName={userName} theme={theme} onPrompt={onPrompt} />
      ) : (
        <AnswerShelfContext.Provider value={shelf}>
          <div className="chat-column" ref={bottom.content}>
            {messages.map((message, index) => {
              const isLast = index === messages.length - 1;
              return (
                <MessageView
                  key={message.id}
                  message={message}
                  streaming={streaming && isLast && message.role === "assistant"}
                  last={isLast}
                  onRegenerate={regenerate}
                  onDecide={decide}
                  live={liveRun && liveRun.messageId === message.id ? liveContext : null}
                />
              );
            })}
          </div>
        </AnswerShelfContext.Provider>
      )}
    </div>
  );
}

// The shelf of the message list's finished answers, there from the first render (its
// observer waits for the scroll container); a copy first restores the answers its
// selection reaches.
function useAnswerShelf(scroller: RefObject<HTMLDivElement | null>): AnswerShelf {
  const [shelf] = useState(() => createAnswerShelf(() => scroller.current));
  useEffect(() => {
    const onCopy = () => shelf.restoreSelected(document.getSelection());
    document.addEventListener("copy", onCopy, true);
    return () => {
      document.removeEventListener("copy", onCopy, true);
      shelf.stop();
    };
  }, [shelf]);
  return shelf;
}
