// The conversation list in web storage ("cv.threads.v1"), its title rule and
// the reader of stored string lists. Web storage is synchronous: a save is
// complete when `saveThreads` returns.
import type { Thread, ThreadMessage } from "../../engine/conversation";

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

// Null prototype: a stored key such as "constructor" finds no check here.
const optionalFields: Record<string, (value: unknown) => boolean> = Object.assign(Object.create(null), {
  createdAt: (v: unknown) => typeof v === "number" && Number.isFinite(v),
  agentId: (v: unknown) => typeof v === "string",
  modelId: (v: unknown) => typeof v === "string",
  attachments: Array.isArray,
  route: isObject,
  subagents: Array.isArray,
  steps: Array.isArray,
  creditsMilli: (v: unknown) => typeof v === "number" && Number.isFinite(v),
  error: (v: unknown) => typeof v === "boolean",
});

const isListEntry = (entry: unknown) => isObject(entry) && typeof entry.id === "string";

/** True when every field is one the views know, of the right type, with only
 * object entries in its lists: the message is already what cleaning gives. */
function alreadyClean(value: Json): boolean {
  for (const name in value) {
    if (name === "id" || name === "role" || name === "content") continue;
    const check = optionalFields[name];
    const field = value[name];
    if (!check || !check(field)) return false;
    if (Array.isArray(field) && !field.every(isListEntry)) return false;
  }
  return true;
}

/** A message the views can draw, or null. Optional fields of the wrong type
 * are dropped; nested lists keep only their object entries. A stored message
 * that is already clean is kept as parsed: a long history is not copied
 * message by message at start. */
function cleanMessage(value: unknown): ThreadMessage | null {
  if (!isObject(value)) return null;
  if (typeof value.id !== "string" || typeof value.content !== "string") return null;
  if (value.role !== "user" && value.role !== "assistant") return null;
  if (alreadyClean(value)) return value as unknown as ThreadMessage;
  const message: Json = { id: value.id, role: value.role, content: value.content };
  for (const name in optionalFields) {
    if (!(name in value) || !optionalFields[name](value[name])) continue;
    const field = value[name];
    message[name] = Array.isArray(field) ? field.filter(isListEntry) : field;
  }
  return message as unknown as ThreadMessage;
}

function cleanMessages(stored: unknown[]): ThreadMessage[] {
  const kept: ThreadMessage[] = [];
  for (const value of stored) {
    const message = cleanMessage(value);
    if (message) kept.push(message);
  }
  return kept;
}

/** Per conversation, the fields it was stored without and that loading filled in for the
 * views: written back only once they hold something else, so a save adds nothing the
 * stored record did not have. */
export type FilledFields = Map<string, ReadonlySet<"title" | "updatedAt">>;

const isTime = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

function cleanThread(entry: Json, filled: FilledFields): Thread {
  const createdAt = entry.createdAt as number;
  const absent = new Set<"title" | "updatedAt">();
  if (!("title" in entry)) absent.add("title");
  if (!("updatedAt" in entry)) absent.add("updatedAt");
  if (absent.size > 0) filled.set(entry.id as string, absent);
  const thread: Thread = {
    ...(entry as unknown as Thread),
    title: typeof entry.title === "string" ? entry.title : "",
    updatedAt: isTime(entry.updatedAt) ? entry.updatedAt : createdAt,
    messages: cleanMessages(entry.messages as unknown[]),
  };
  if ("openedAt" in entry && !isTime(entry.openedAt)) delete thread.openedAt;
  return thread;
}

export interface StoredThreads {
  threads: Thread[];
  /** The stored text when it was not a readable list (kept aside before the first save). */
  unreadable: string | null;
  filled: FilledFields;
}

export function readStoredThreads(): StoredThreads {
  let text: string | null = null;
  const filled: FilledFields = new Map();
  try {
    text = storage()?.getItem(threadsKey) ?? null;
    if (!text) return { threads: [], unreadable: null, filled };
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return { threads: [], unreadable: text, filled };
    const threads = parsed
      .filter(
        (entry): entry is Json =>
          isObject(entry) &&
          typeof entry.id === "string" &&
          Array.isArray(entry.messages) &&
          typeof entry.createdAt === "number",
      )
      .map((entry) => cleanThread(entry, filled));
    return { threads, unreadable: null, filled };
  } catch {
    return { threads: [], unreadable: text, filled: new Map() };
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

// Each conversation's JSON text, kept while its record lives: records are replaced when they
// change, so a save serialises only the conversations changed since the last one.
const jsonTexts = new WeakMap<Thread, string>();

function jsonOf(thread: Thread): string {
  let text = jsonTexts.get(thread);
  if (text === undefined) {
    text = JSON.stringify(thread);
    jsonTexts.set(thread, text);
  }
  return text;
}

/** Strings longer than this are turned into JSON a slice at a time, each slice a task of its own. */
export const jsonSliceChars = 256 * 1024;

/** Serialises the conversations not yet kept as JSON text, about `jsonSliceChars` of text per
 * task (`run` gives the next part a task of its own), then calls `done` (in the same task when
 * all of it fits one); returns how to cancel. A long answer's text is escaped in slices, so no
 * task holds the page for long; the text is what `JSON.stringify` makes, but for a surrogate
 * pair cut between slices, which is escaped (and reads the same). */
export function prepareThreadsJson(threads: Thread[], run: (step: () => void) => void, done: () => void): () => void {
  let cancelled = false;
  let budget = jsonSliceChars;
  const pending = threads.filter((thread) => !jsonTexts.has(thread));
  const nonce = Math.random().toString(36).slice(2);
  const mark = (index: number) => `\u0000long:${nonce}:${index}\u0000`;
  /** Each call does one part: a conversation's skeleton or one slice of a long text. */
  const parts: (() => number)[] = [];
  for (const thread of pending) {
    const long: string[] = [];
    const pieces: string[] = [];
    let skeleton = "";
    let from = 0;
    parts.push(() => {
      skeleton = JSON.stringify(thread, (_key, value: unknown) => {
        if (typeof value !== "string" || value.length <= jsonSliceChars) return value;
        long.push(value);
        const index = long.length - 1;
        // Each long text's slices are parts of their own, run after this one.
        const slices: (() => number)[] = [];
        for (let at = 0; at < value.length; ) {
          let end = Math.min(value.length, at + jsonSliceChars);
          const last = value.charCodeAt(end - 1);
          if (end < value.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
          const start = at;
          slices.push(() => {
            if (start === 0) {
              const token = JSON.stringify(mark(index));
              const where = skeleton.indexOf(token, from);
              pieces.push(skeleton.slice(from, where), '"');
              from = where + token.length;
            }
            pieces.push(JSON.stringify(value.slice(start, end)).slice(1, -1));
            if (end === value.length) pieces.push('"');
            return end - start;
          });
          at = end;
        }
        queued.push(...slices);
        return mark(index);
      });
      return skeleton.length;
    });
    const queued: (() => number)[] = [];
    parts.push(() => {
      parts.unshift(...queued, () => {
        pieces.push(skeleton.slice(from));
        jsonTexts.set(thread, pieces.join(""));
        return 0;
      });
      return 0;
    });
  }
  const step = () => {
    if (cancelled) return;
    budget = jsonSliceChars;
    while (parts.length > 0) {
      if (budget <= 0) return run(step);
      budget -= parts.shift()!();
    }
    done();
  };
  step();
  return () => {
    cancelled = true;
  };
}

/** The JSON text of the list: the same text `JSON.stringify` makes of it. */
const listJson = (threads: Thread[]) => "[" + threads.map(jsonOf).join(",") + "]";

const writeList = (threads: Thread[]) => tryWrite(threadsKey, listJson(threads));

/** When the conversation was last used: written in or opened. */
const lastUse = (thread: Thread) => Math.max(thread.updatedAt ?? thread.createdAt, thread.openedAt ?? -Infinity);

/** Most recently used first, then most recently created. */
const byRecentUse = (a: Thread, b: Thread) => lastUse(b) - lastUse(a) || b.createdAt - a.createdAt;

/** The 120 most recently used conversations, in the list's own order. */
function mostRecentlyUsed(threads: Thread[]): Thread[] {
  if (threads.length <= maxStoredThreads) return threads;
  const kept = new Set([...threads].sort(byRecentUse).slice(0, maxStoredThreads));
  return threads.filter((thread) => kept.has(thread));
}

/** The record as it is stored: without the fields loading filled in that still hold what
 * loading put there. */
function asStored(thread: Thread, filled: FilledFields | undefined): Thread {
  const absent = filled?.get(thread.id);
  if (!absent) return thread;
  const record: Partial<Thread> = { ...thread };
  if (absent.has("title") && thread.title === "") delete record.title;
  if (absent.has("updatedAt") && thread.updatedAt === thread.createdAt) delete record.updatedAt;
  return record as Thread;
}

const hasAttachmentImages = (thread: Thread) =>
  thread.messages.some((m) => m.attachments?.some((a) => a.kind === "image" && !!a.dataUrl));

function withoutAttachmentImages(threads: Thread[]): Thread[] {
  return threads.map((thread) => (!thread.messages.some((m) => m.attachments?.some((a) => a.kind === "image")) ? thread : {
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
  if (!hasStepImages(thread)) return thread;
  return {
    ...thread,
    messages: thread.messages.map((m) =>
      m.steps?.some((s) => !!s.image) ? { ...m, steps: m.steps.map((s) => (s.image ? { ...s, image: "" } : s)) } : m,
    ),
  };
}

/** Ids of the conversations that do not fit even alone with every image shed
 * (the list given has its attachment images shed already). Probed largest
 * first, stopping at the first that fits: every smaller one fits too. A probe
 * that fits is replaced by the writes that follow it. */
function tooLargeAlone(reduced: Thread[]): Set<string> {
  const alone = reduced
    .map((thread) => ({ id: thread.id, text: listJson([withoutStepImages(thread)]) }))
    .sort((a, b) => b.text.length - a.text.length);
  const unsaved = new Set<string>();
  for (const { id, text } of alone) {
    if (tryWrite(threadsKey, text)) break;
    const store = storage();
    if (store) refusedAlone.set(store, Math.min(refusedAlone.get(store) ?? Infinity, text.length));
    unsaved.add(id);
  }
  return unsaved;
}

// For each storage, the shortest text of one conversation alone that it refused: a
// conversation at least that long is left out at once, rather than offered again at every
// save (each offer of a text of megabytes holds the page while the storage refuses it).
const refusedAlone = new WeakMap<Storage, number>();

/** The conversations known to be too large to store even alone. */
function knownTooLarge(threads: Thread[]): Set<string> {
  const ids = new Set<string>();
  const store = storage();
  const refused = store ? refusedAlone.get(store) : undefined;
  if (refused === undefined) return ids;
  for (const thread of threads) {
    // The whole text first: only one that long is measured without its images.
    if (jsonOf(thread).length + 2 >= refused && listJson([withoutStepImages(thread)]).length >= refused) ids.add(thread.id);
  }
  return ids;
}

/** Copies an unreadable stored list aside under the first free backup key, so
 * an earlier copy is never overwritten; a text already kept is not copied
 * again. The key that holds it, or null when the copy did not fit. */
function keepUnreadableCopy(text: string): string | null {
  const store = storage();
  if (!store) return null;
  try {
    // Ends at the first free key: storage holds finitely many.
    for (let n = 1; ; n++) {
      const key = n === 1 ? unreadableThreadsKey : unreadableThreadsKey + "." + n;
      const held = store.getItem(key);
      if (held === text) return key;
      if (held === null) return tryWrite(key, text) ? key : null;
    }
  } catch {
    return null;
  }
}

/** What a save could not keep, by conversation id; empty lists when it kept everything. */
export interface SaveReport {
  /** Too large to store even alone: they live in memory only. */
  unsaved: string[];
  /** Left out to stay within `maxStoredThreads`: the least recently used. */
  overCap: string[];
  /** Left out to fit the storage quota. */
  dropped: string[];
  /** Stored with their images shed to fit the storage quota. */
  shed: string[];
  /** The key an unreadable stored list was copied aside to by this save. */
  setAside: string | null;
  /** An unreadable stored list that did not fit to be copied aside before it was replaced. */
  backupLost: boolean;
}

export interface SaveSession {
  /** The unreadable stored text still to be copied aside, once. */
  pendingBackup: string | null;
  /** The fields loading filled in, left out again when written back unchanged. */
  filled?: FilledFields;
}

const ids = (threads: readonly Thread[]) => threads.map((thread) => thread.id);

/** Writes the 120 most recently used (written in or opened) conversations. When
 * they do not fit: image attachments lose their data; a conversation too large to
 * store even alone is left out, so it never pushes out the ones that fit; then
 * tool-step images go, least recently used conversation first; then the least
 * recently used conversations. The in-memory list is never changed. */
export function saveThreads(threads: Thread[], session?: SaveSession): SaveReport {
  const report: SaveReport = { unsaved: [], overCap: [], dropped: [], shed: [], setAside: null, backupLost: false };
  if (session && session.pendingBackup !== null) {
    report.setAside = keepUnreadableCopy(session.pendingBackup);
    report.backupLost = report.setAside === null;
    session.pendingBackup = null;
  }
  const withinCap = mostRecentlyUsed(threads);
  if (withinCap.length < threads.length) {
    const kept = new Set(withinCap);
    report.overCap = ids(threads.filter((thread) => !kept.has(thread)));
  }
  let list = withinCap.map((thread) => asStored(thread, session?.filled));
  const unsaved = knownTooLarge(list);
  if (unsaved.size > 0) list = list.filter((thread) => !unsaved.has(thread.id));
  report.unsaved = [...unsaved];
  if (writeList(list)) return report;
  const shedAttachments = () => ids(list.filter(hasAttachmentImages));
  let reduced = withoutAttachmentImages(list);
  if (writeList(reduced)) return { ...report, shed: shedAttachments() };

  const alone = tooLargeAlone(reduced);
  if (alone.size > 0) {
    for (const id of alone) unsaved.add(id);
    report.unsaved = [...unsaved];
    list = list.filter((thread) => !alone.has(thread.id));
    if (writeList(list)) return report;
    reduced = withoutAttachmentImages(list);
    if (writeList(reduced)) return { ...report, shed: shedAttachments() };
  }

  const shed = new Set(shedAttachments());
  const done = () => ({ ...report, shed: ids(reduced).filter((id) => shed.has(id)), dropped: ids(list).filter((id) => !reduced.some((t) => t.id === id)) });
  const leastRecentFirst = ids([...reduced].sort(byRecentUse).reverse());
  for (const id of leastRecentFirst) {
    const index = reduced.findIndex((thread) => thread.id === id);
    if (!hasStepImages(reduced[index])) continue;
    reduced = reduced.map((thread, i) => (i === index ? withoutStepImages(thread) : thread));
    shed.add(id);
    if (writeList(reduced)) return done();
  }
  for (const id of leastRecentFirst) {
    reduced = reduced.filter((thread) => thread.id !== id);
    if (writeList(reduced)) return done();
  }
  return done();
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
  if (collapsed.length <= titleLimit) return collapsed;
  // The cut never keeps the first half of a surrogate pair.
  const last = collapsed.charCodeAt(titleLimit - 1);
  const end = last >= 0xd800 && last <= 0xdbff ? titleLimit - 1 : titleLimit;
  return collapsed.slice(0, end) + "\u2026";
}

export function readStringList(key: string): string[] {
  try {
    const parsed: unknown = JSON.parse(storage()?.getItem(key) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((item): item is string => typeof item === "string") : [];
  } catch {
    return [];
  }
}
