// Constructors of the conversation records and the copy-on-write patches the
// run loop and the controller apply to the thread list.
import { translateCurrent } from "../../ui/lang/translate";
import { newId } from "../conversation";
import type { Attachment, SubagentRun, Thread, ThreadMessage, ToolStep, WorkModeId } from "../conversation";

export function newThread(agentId: WorkModeId, modelId: string): Thread {
  const now = Date.now();
  return {
    id: newId(),
    title: translateCurrent("app.threadNew"),
    createdAt: now,
    updatedAt: now,
    agentId,
    modelId,
    messages: [],
  };
}

export function newUserMessage(
  text: string,
  agentId: WorkModeId,
  modelId: string,
  attachments: Attachment[] = [],
): ThreadMessage {
  return { id: newId(), role: "user", content: text, createdAt: Date.now(), agentId, modelId, attachments };
}

export function newAssistantMessage(agentId: WorkModeId, modelId: string): ThreadMessage {
  return { id: newId(), role: "assistant", content: "", createdAt: Date.now(), agentId, modelId };
}

/** Notes that the user opened the thread: use for what the store keeps, without moving
 * `updatedAt` (the sidebar's order). The same list when no thread has that id. */
export function markOpened(threads: Thread[], threadId: string, now = Date.now()): Thread[] {
  if (!threads.some((thread) => thread.id === threadId)) return threads;
  return threads.map((thread) => (thread.id === threadId ? { ...thread, openedAt: now } : thread));
}

export type MessagePatch = Partial<Omit<ThreadMessage, "id" | "role">>;
export type StepPatch = Partial<Omit<ToolStep, "id">>;
export type SubagentPatch = Partial<Omit<SubagentRun, "id">>;

/** Replaces one message through `change`; the same list comes back when the
 * thread or message no longer exists, or when `change` returns it unchanged. */
function mapMessage(
  threads: Thread[],
  threadId: string,
  messageId: string,
  change: (message: ThreadMessage) => ThreadMessage,
  touch: boolean,
): Thread[] {
  let changed = false;
  const next = threads.map((thread) => {
    if (thread.id !== threadId) return thread;
    const messages = thread.messages.map((message) => {
      if (message.id !== messageId) return message;
      const updated = change(message);
      if (updated !== message) changed = true;
      return updated;
    });
    if (!changed) return thread;
    return touch ? { ...thread, messages, updatedAt: Date.now() } : { ...thread, messages };
  });
  return changed ? next : threads;
}

/** Message fields move the thread's `updatedAt`. */
export function patchMessage(threads: Thread[], threadId: string, messageId: string, patch: MessagePatch): Thread[] {
  return mapMessage(threads, threadId, messageId, (message) => ({ ...message, ...patch }), true);
}

export function appendStep(threads: Thread[], threadId: string, messageId: string, step: ToolStep): Thread[] {
  return mapMessage(threads, threadId, messageId, (message) => ({ ...message, steps: [...(message.steps ?? []), step] }), false);
}

// The list with the row of that id patched; the same list when no row has it, so a patch
// aimed at a missing row changes nothing downstream.
function patchById<T extends { id: string }>(rows: T[] | undefined, id: string, patch: Partial<T>): T[] | undefined {
  if (!rows?.some((row) => row.id === id)) return rows;
  return rows.map((row) => (row.id === id ? { ...row, ...patch } : row));
}

export function patchStep(
  threads: Thread[],
  threadId: string,
  messageId: string,
  stepId: string,
  patch: StepPatch,
): Thread[] {
  return mapMessage(
    threads,
    threadId,
    messageId,
    (message) => {
      const steps = patchById<ToolStep>(message.steps, stepId, patch);
      return steps === message.steps ? message : { ...message, steps };
    },
    false,
  );
}

export function patchSubagent(
  threads: Thread[],
  threadId: string,
  messageId: string,
  subagentId: string,
  patch: SubagentPatch,
): Thread[] {
  return mapMessage(
    threads,
    threadId,
    messageId,
    (message) => {
      const subagents = patchById<SubagentRun>(message.subagents, subagentId, patch);
      return subagents === message.subagents ? message : { ...message, subagents };
    },
    false,
  );
}
