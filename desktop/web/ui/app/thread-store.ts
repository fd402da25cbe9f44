// The conversation list in web storage ("cv.threads.v1"), its title rule and
// the reader of stored string lists. Web storage is synchronous: a save is
// complete when `saveThreads` returns.
import type { Thread, ThreadMessage } from "../../engine/types";

export const threadsKey = "cv.threads.v1";
export const unreadableThreadsKey = "cv.threads.v1.unreadable";
export const maxStoredThreads = 120;
export const threadSaveDelay = 500;

type Json = Record<string, unknown>;

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

const isObject = (value: unknown): value is Json => !!value && typeof value === "object" && !Array.isArray(value);

const optionalFields: Record<string, (value: unknown) => boolean> = {
  createdAt: (v) => typeof v === "number" && Number.isFinite(v),
  agentId: (v) => typeof v === "string",
  modelId: (v) => typeof v === "string",
  attachments: Array.isArray,
  route: isObject,
  subagents: Array.isArray,
  steps: Array.isArray,
  creditsMilli: (v) => typeof v === "number" && Number.isFinite(v),
  error: (v) => typeof v === "boolean",
};

/** A message the views can draw, or null. Optional fields of the wrong type
 * are dropped; nested lists keep only their object entries. */
function cleanMessage(value: unknown): ThreadMessage | null {
  if (!isObject(value)) return null;
  if (typeof value.id !== "string" || typeof value.content !== "string") return null;
  if (value.role !== "user" && value.role !== "assistant") return null;
  const message: Json = { id: value.id, role: value.role, content: value.content };
  for (const [name, check] of Object.entries(optionalFields)) {
    if (!(name in value) || !check(value[name])) continue;
    const field = value[name];
    message[name] = Array.isArray(field) ? field.filter((entry) => isObject(entry) && typeof entry.id === "string") : field;
  }
  return message as unknown as ThreadMessage;
}

function cleanThread(entry: Json): Thread {
  const createdAt = entry.createdAt as number;
  return {
    ...(entry as unknown as Thread),
    title: typeof entry.title === "string" ? entry.title : "",
    updatedAt: typeof entry.updatedAt === "number" && Number.isFinite(entry.updatedAt) ? entry.updatedAt : createdAt,
    messages: (entry.messages as unknown[]).map(cleanMessage).filter((m): m is ThreadMessage => m !== null),
  };
}

export interface StoredThreads {
  threads: Thread[];
  /** The stored text when it was not a readable list (kept aside before the first save). */
  unreadable: string | null;
}

export function readStoredThreads(): StoredThreads {
  let text: string | null = null;
  try {
    text = storage()?.getItem(threadsKey) ?? null;
    if (!text) return { threads: [], unreadable: null };
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return { threads: [], unreadable: text };
    const threads = parsed
      .filter(
        (entry): entry is Json =>
          isObject(entry) &&
          typeof entry.id === "string" &&
          Array.isArray(entry.messages) &&
          typeof entry.createdAt === "number",
      )
      .map(cleanThread);
    return { threads, unreadable: null };
  } catch {
    return { threads: [], unreadable: text };
  }
}

export function loadThreads(): Thread[] {
  return readStoredThreads().threads;
}

function tryWrite(key: string, text: string): boolean {
  try {
    const store = storage();
    if (!store) return false;
    store.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

const writeList = (threads: Thread[]) => tryWrite(threadsKey, JSON.stringify(threads.slice(0, maxStoredThreads)));

function withoutAttachmentImages(threads: Thread[]): Thread[] {
  return threads.map((thread) => ({
    ...thread,
    messages: thread.messages.map((message) =>
      message.attachments
        ? {
            ...message,
            attachments: message.attachments.map((a) => (a.kind === "image" ? { ...a, dataUrl: "" } : a)),
          }
        : message,
    ),
  }));
}

function hasStepImages(thread: Thread): boolean {
  return thread.messages.some((m) => m.steps?.some((s) => !!s.image));
}

function withoutStepImages(thread: Thread): Thread {
  return {
    ...thread,
    messages: thread.messages.map((m) =>
      m.steps?.some((s) => !!s.image) ? { ...m, steps: m.steps.map((s) => (s.image ? { ...s, image: "" } : s)) } : m,
    ),
  };
}

/** What a save had to give up: nothing, older data, or older data and the
 * copy of an unreadable list. */
export type SaveLoss = "" | "shed" | "shed-no-backup" | "no-backup";

export interface SaveSession {
  /** The unreadable stored text still to be copied aside, once. */
  pendingBackup: string | null;
}

/** Writes the first 120 conversations. When they do not fit: image
 * attachments lose their data; then tool-step images go, oldest conversation
 * first; then the oldest conversations. The in-memory list is never changed. */
export function saveThreads(threads: Thread[], session?: SaveSession): SaveLoss {
  let backupLost = false;
  if (session && session.pendingBackup !== null) {
    backupLost = !tryWrite(unreadableThreadsKey, session.pendingBackup);
    session.pendingBackup = null;
  }
  const lost = (shed: boolean): SaveLoss =>
    shed ? (backupLost ? "shed-no-backup" : "shed") : backupLost ? "no-backup" : "";
  const list = threads.slice(0, maxStoredThreads);
  if (writeList(list)) return lost(false);
  let reduced = withoutAttachmentImages(list);
  if (writeList(reduced)) return lost(false);
  // Newest first in the list: walk from the end for the oldest.
  for (let i = reduced.length - 1; i >= 0; i--) {
    if (!hasStepImages(reduced[i])) continue;
    reduced = reduced.map((thread, index) => (index === i ? withoutStepImages(thread) : thread));
    if (writeList(reduced)) return lost(true);
  }
  while (reduced.length > 0) {
    reduced = reduced.slice(0, -1);
    if (writeList(reduced)) return lost(true);
  }
  return lost(true);
}

export function removeStoredThreads(): void {
  try {
    storage()?.removeItem(threadsKey);
  } catch {
    // Nothing stored to remove.
  }
}

const titleLimit = 54;

export function threadTitle(text: string): string {
  const collapsed = text.replace(/\s+/gu, " ").trim();
  return collapsed.length > titleLimit ? collapsed.slice(0, titleLimit) + "\u2026" : collapsed;
}

export function readStringList(key: string): string[] {
  try {
    const parsed: unknown = JSON.parse(storage()?.getItem(key) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((item): item is string => typeof item === "string") : [];
  } catch {
    return [];
  }
}
