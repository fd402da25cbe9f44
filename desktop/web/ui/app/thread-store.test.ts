import { beforeEach, describe, expect, onTestFinished, test, vi } from "vitest";
import type { Thread, ThreadMessage } from "../../engine/conversation";
import { installMemoryStorage, type MemoryStorage } from "../../engine/testing/memory-storage";
import { installQuotaStorage } from "../testing/quota-storage";
import {
  loadThreads,
  maxStoredThreads,
  readStoredThreads,
  readStringList,
  jsonSliceChars,
  prepareThreadsJson,
  saveThreads,
  threadTitle,
  threadsKey,
  unreadableThreadsKey,
} from "./thread-store";

const message = (id: string, extra: Partial<ThreadMessage> = {}): ThreadMessage => ({
  id,
  role: "user",
  content: "hi " + id,
  createdAt: 1,
  agentId: "auto",
  modelId: "m",
  ...extra,
});

const thread = (id: string, createdAt: number, messages: ThreadMessage[] = [message(id + "-m")]): Thread => ({
  id,
  title: "T " + id,
  createdAt,
  updatedAt: createdAt,
  agentId: "auto",
  modelId: "m",
  messages,
});

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("loading", () => {
  test.each([
    ["missing", null, []],
    ["an object", "{}", []],
    ["null", "null", []],
    ["broken JSON", "[{", []],
  ])("a list stored as %s loads empty", (_name, text, expected) => {
    if (text !== null) storage.setItem(threadsKey, text);
    expect(loadThreads()).toEqual(expected);
  });

  test("keeps only entries with a string id, a message array and a numeric createdAt", () => {
    const good = thread("a", 5);
    storage.setItem(
      threadsKey,
      JSON.stringify([good, { ...good, id: 7 }, { ...good, createdAt: "5" }, { ...good, messages: {} }, null, "x"]),
    );
    expect(loadThreads().map((t) => t.id)).toEqual(["a"]);
  });

  test("drops malformed messages and optional fields of the wrong type inside kept threads", () => {
    const stored = thread("a", 5, [
      message("ok"),
      { ...message("role"), role: "system" as "user" },
      { ...message("content"), content: 3 as unknown as string },
      { id: 4 } as unknown as ThreadMessage,
      null as unknown as ThreadMessage,
      message("fields", {
        createdAt: "noon" as unknown as number,
        creditsMilli: NaN,
        steps: "none" as unknown as [],
        attachments: [null, { kind: "text", id: "at", name: "n", path: "p", content: "c" }] as unknown as [],
        error: "yes" as unknown as boolean,
      }),
    ]);
    storage.setItem(threadsKey, JSON.stringify([{ ...stored, title: 12, updatedAt: "later" }]));
    const [loaded] = loadThreads();
    expect(loaded.messages.map((m) => m.id)).toEqual(["ok", "fields"]);
    const fields = loaded.messages[1];
    expect(fields).not.toHaveProperty("createdAt");
    expect(fields).not.toHaveProperty("steps");
    expect(fields).not.toHaveProperty("error");
    expect(fields).not.toHaveProperty("creditsMilli");
    expect(fields.attachments).toHaveLength(1);
    expect(loaded.title).toBe("");
    expect(loaded.updatedAt).toBe(5);
  });

  // A long history is not copied message by message at start: a message cleaning would not
  // change is the parsed object itself; any field cleaning would change still makes a copy.
  test.each([
    ["every field known and well typed", true, message("m", { creditsMilli: 5, error: false, route: { mode: "x" } as never })],
    ["lists of objects with string ids", true, message("m", { steps: [{ id: "s" }] as never, attachments: [{ kind: "text", id: "a" }] as never })],
    ["an unknown field", false, { ...message("m"), draft: "x" } as ThreadMessage],
    ["a field named like an object's own", false, { ...message("m"), constructor: "x" } as unknown as ThreadMessage],
    ["a list entry without an id", false, message("m", { steps: [{ id: "s" }, { name: "n" }] as never })],
    ["a field of the wrong type", false, message("m", { createdAt: "noon" as unknown as number })],
  ])("a stored message with %s is kept as parsed: %s", (_name, kept, stored) => {
    storage.setItem(threadsKey, JSON.stringify([thread("a", 1, [stored])]));
    const parse = vi.spyOn(JSON, "parse");
    const [loaded] = loadThreads();
    const [parsed] = parse.mock.results[0].value as Thread[];
    parse.mockRestore();
    expect(loaded.messages[0] === parsed.messages[0]).toBe(kept);
    if (!kept) {
      const known = ["id", "role", "content", "createdAt", "agentId", "modelId", "steps"];
      expect(Object.keys(loaded.messages[0]).filter((key) => !known.includes(key))).toEqual([]);
      expect(loaded.messages[0].steps ?? []).toEqual((stored.steps ?? []).filter((step) => "id" in step));
    }
  });

  test("an open time of the wrong type is dropped; one that is a time is kept", () => {
    storage.setItem(threadsKey, JSON.stringify([{ ...thread("a", 1), openedAt: "today" }, { ...thread("b", 1), openedAt: 9 }]));
    expect(loadThreads().map((t) => t.openedAt)).toEqual([undefined, 9]);
    expect(loadThreads()[0]).not.toHaveProperty("openedAt");
  });

  test("an unreadable list is reported with its text; a readable one is not", () => {
    storage.setItem(threadsKey, "not json");
    expect(readStoredThreads().unreadable).toBe("not json");
    storage.setItem(threadsKey, "[]");
    expect(readStoredThreads().unreadable).toBeNull();
  });
});

describe("saving", () => {
  test("writes at most 120 conversations: the oldest-created one beyond is left out, and named", () => {
    const list = Array.from({ length: 121 }, (_, i) => thread("t" + i, 1000 - i));
    expect(saveThreads(list)).toMatchObject({ overCap: ["t120"], dropped: [], shed: [] });
    const stored = JSON.parse(storage.getItem(threadsKey)!);
    expect(stored).toHaveLength(maxStoredThreads);
    expect(stored.at(-1).id).toBe("t119");
  });

  test.each([
    ["written in", { updatedAt: 5000 }],
    ["opened", { openedAt: 5000 }],
  ])("keeps the 120 most recently used (the oldest-created one %s last), by last use then createdAt, in the list's own order", (_name, use) => {
    // Newest-created first, as in memory; the oldest-created one is the one used last.
    const list = Array.from({ length: 121 }, (_, i) => thread("t" + i, 1000 - i));
    list[120] = { ...list[120], ...use };
    saveThreads(list);
    let stored = (JSON.parse(storage.getItem(threadsKey)!) as Thread[]).map((t) => t.id);
    expect(stored).toHaveLength(maxStoredThreads);
    expect(stored).not.toContain("t119");
    expect(stored.slice(-2)).toEqual(["t118", "t120"]);

    // Equal updatedAt: the one created first goes.
    saveThreads(list.map((t) => ({ ...t, updatedAt: 7, openedAt: undefined })));
    stored = (JSON.parse(storage.getItem(threadsKey)!) as Thread[]).map((t) => t.id);
    expect(stored.at(-1)).toBe("t119");
    expect(stored).not.toContain("t120");
  });

  const image = (size: number) => "data:image/png;base64," + "A".repeat(size);
  const withImages = (id: string, createdAt: number) =>
    thread(id, createdAt, [
      message(id + "-u", { attachments: [{ kind: "image", id: "i", name: "pic.png", path: "p", mime: "image/png", dataUrl: image(3000) }] }),
      message(id + "-a", {
        role: "assistant",
        steps: [{ id: "s", tool: "screenshot", label: "l", args: {}, status: "done", image: image(3000) }],
      }),
    ]);

  test("sheds attachment images first, keeping step images, and names the conversations they were in", () => {
    installQuotaStorage(9000);
    const list = [withImages("new", 2), withImages("old", 1), thread("plain", 0)];
    expect(saveThreads(list)).toMatchObject({ shed: ["new", "old"], dropped: [], overCap: [] });
    const stored = (JSON.parse(localStorage.getItem(threadsKey)!) as Thread[]).slice(0, 2);
    expect(stored.map((t) => t.messages[0].attachments![0])).toMatchObject([{ dataUrl: "", name: "pic.png" }, { dataUrl: "" }]);
    expect(stored.every((t) => t.messages[1].steps![0].image!.length > 3000)).toBe(true);
    expect(list[0].messages[0].attachments![0]).toMatchObject({ dataUrl: image(3000) });
  });

  test("then step images of the oldest conversations, then the oldest conversations, and says so", () => {
    installQuotaStorage(5000);
    expect(saveThreads([withImages("new", 2), withImages("old", 1)])).toMatchObject({ shed: ["new", "old"], dropped: [] });
    let stored = JSON.parse(localStorage.getItem(threadsKey)!) as Thread[];
    expect(stored.map((t) => [t.id, t.messages[1].steps![0].image!.length > 0])).toEqual([
      ["new", true],
      ["old", false],
    ]);

    installQuotaStorage(2500);
    expect(saveThreads([thread("b", 2, [message("x", { content: "y".repeat(1500) })]), thread("a", 1, [message("z", { content: "q".repeat(1500) })])])).toMatchObject({ dropped: ["a"], shed: [] });
    stored = JSON.parse(localStorage.getItem(threadsKey)!) as Thread[];
    expect(stored.map((t) => t.id)).toEqual(["b"]);
  });

  test("a conversation too large to store even alone stays out; every other one is stored whole", () => {
    installQuotaStorage(12_000);
    const text = (id: string, size: number) => ({ kind: "text" as const, id, name: id + ".txt", path: "p", content: "z".repeat(size) });
    const pic = { kind: "image" as const, id: "i", name: "pic.png", path: "p", mime: "image/png", dataUrl: image(3000) };
    // The newest: before, the save dropped every older one and then this one, writing "[]".
    const huge = thread("huge", 10, [message("h", { attachments: [text("a", 7000), text("b", 7000)] })]);
    const list = [huge, thread("new", 9), thread("old", 1, [message("o", { attachments: [pic] })])];
    const report = saveThreads(list);
    const stored = JSON.parse(localStorage.getItem(threadsKey)!) as Thread[];
    expect(stored.map((t) => t.id)).toEqual(["new", "old"]);
    // Nothing that fits was shed for it: the image is still stored.
    expect(stored[1].messages[0].attachments![0]).toMatchObject({ dataUrl: image(3000) });
    expect(report).toMatchObject({ unsaved: ["huge"], dropped: [], shed: [] });
    // Later saves keep the others too, without offering the storage the one it refused (each
    // offer of a long text holds the page), and the list in memory is untouched.
    const quota = localStorage as unknown as { setItem: (key: string, value: string) => void };
    const offers = vi.spyOn(quota, "setItem");
    expect(saveThreads([thread("newer", 11), ...list])).toMatchObject({ unsaved: ["huge"], dropped: [], shed: [] });
    expect(offers.mock.calls.filter(([, value]) => value.includes('"huge"'))).toEqual([]);
    offers.mockRestore();
    expect(JSON.parse(localStorage.getItem(threadsKey)!).map((t: Thread) => t.id)).toEqual(["newer", "new", "old"]);
    expect(list[0].messages[0].attachments).toHaveLength(2);
  });

  test("a conversation that fits alone once its images are shed is stored, not reported", () => {
    installQuotaStorage(5000);
    const report = saveThreads([withImages("a", 1)]);
    expect(report.unsaved).toEqual([]);
    expect(JSON.parse(localStorage.getItem(threadsKey)!).map((t: Thread) => t.id)).toEqual(["a"]);
  });

  test("a later unreadable list gets a backup key of its own: the first copy is never overwritten", () => {
    storage.setItem(unreadableThreadsKey, "first broken list");
    storage.setItem(threadsKey, "second");
    let session = { pendingBackup: readStoredThreads().unreadable };
    const report = saveThreads([thread("a", 1)], session);
    expect(storage.getItem(unreadableThreadsKey)).toBe("first broken list");
    expect(storage.getItem(unreadableThreadsKey + ".2")).toBe("second");
    expect(report).toMatchObject({ setAside: unreadableThreadsKey + ".2", backupLost: false });

    // The same text found again is not copied twice; another one goes to the next key.
    session = { pendingBackup: "second" };
    saveThreads([thread("a", 1)], session);
    session = { pendingBackup: "third" };
    saveThreads([thread("a", 1)], session);
    expect(storage.getItem(unreadableThreadsKey + ".3")).toBe("third");
    expect(storage.getItem(unreadableThreadsKey + ".4")).toBeNull();
  });

  test("an unreadable stored list is copied aside once before the first save replaces it", () => {
    storage.setItem(threadsKey, "{broken");
    const session = { pendingBackup: readStoredThreads().unreadable };
    expect(saveThreads([thread("a", 1)], session)).toMatchObject({ setAside: unreadableThreadsKey, backupLost: false });
    expect(storage.getItem(unreadableThreadsKey)).toBe("{broken");
    storage.setItem(unreadableThreadsKey, "kept");
    saveThreads([thread("b", 2)], session);
    expect(storage.getItem(unreadableThreadsKey)).toBe("kept");
  });

  test("a copy that does not fit still lets the save go ahead, and the loss is reported", () => {
    const quota = installQuotaStorage(400);
    const broken = "x".repeat(300);
    quota.setItem(threadsKey, broken);
    const session = { pendingBackup: broken };
    expect(saveThreads([thread("a", 1)], session)).toMatchObject({ setAside: null, backupLost: true });
    expect(quota.getItem(unreadableThreadsKey)).toBeNull();
    expect(JSON.parse(quota.getItem(threadsKey)!)[0].id).toBe("a");
  });
});

describe("titles and string lists", () => {
  test.each([
    ["  hello \n\n world\t\u00a0 again ", "hello world again"],
    ["a".repeat(54), "a".repeat(54)],
    ["b".repeat(55), "b".repeat(54) + "\u2026"],
    // A cut that would split a surrogate pair moves before it; a whole pair at the end stays.
    ["c".repeat(53) + "\u{1F600}tail", "c".repeat(53) + "\u2026"],
    ["d".repeat(52) + "\u{1F600}x", "d".repeat(52) + "\u{1F600}\u2026"],
  ])("threadTitle(%j)", (text, title) => {
    expect(threadTitle(text)).toBe(title);
  });

  test.each([
    ['["a",3,null,"b"]', ["a", "b"]],
    ["not json", []],
    ['{"a":1}', []],
    [null, []],
  ])("readStringList of %j", (text, list) => {
    if (text !== null) storage.setItem("cv.skills", text);
    expect(readStringList("cv.skills")).toEqual(list);
  });
});

describe("a save of long answers", () => {
  let store: MemoryStorage;
  beforeEach(() => {
    store = installMemoryStorage();
  });

  test("serialises them beforehand a slice per step and writes the text JSON.stringify makes", () => {
    // A surrogate pair across the first slice's end, quotes and line breaks to escape.
    const long = "a".repeat(jsonSliceChars - 1) + "\u{1F600}" + 'say "hi"\n'.repeat(40_000);
    const list = [thread("short", 2), thread("long", 1, [message("q"), message("a", { role: "assistant", content: long })])];
    const steps: (() => void)[] = [];
    let done = false;
    prepareThreadsJson(list, (step) => steps.push(step), () => (done = true));
    const stringify = vi.spyOn(JSON, "stringify");
    onTestFinished(() => stringify.mockRestore());
    let ran = 0;
    while (steps.length > 0) {
      const before = stringify.mock.calls.length;
      steps.shift()!();
      ran += 1;
      // Each step escapes at most one slice of a long text.
      const escaped = stringify.mock.calls.slice(before).map(([value]) => (typeof value === "string" ? value.length : 0));
      expect(Math.max(0, ...escaped)).toBeLessThanOrEqual(jsonSliceChars);
    }
    expect(done).toBe(true);
    expect(ran).toBeGreaterThanOrEqual(Math.ceil(long.length / jsonSliceChars) - 1);
    // The save itself serialises nothing again.
    stringify.mockClear();
    expect(saveThreads(list)).toMatchObject({ unsaved: [], dropped: [], shed: [] });
    expect(stringify).not.toHaveBeenCalled();
    stringify.mockRestore();
    const stored = store.getItem(threadsKey)!;
    expect(JSON.parse(stored)).toEqual(JSON.parse(JSON.stringify(list)));
    expect(stored.length).toBeGreaterThanOrEqual(JSON.stringify(list).length);
  });

  test("serialises again only the conversations changed since the last save", () => {
    const list = [thread("a", 3), thread("b", 2), thread("c", 1)];
    saveThreads(list);
    const stringify = vi.spyOn(JSON, "stringify");
    const changed = [list[0], { ...list[1], title: "renamed" }, list[2]];
    saveThreads(changed);
    expect(stringify).toHaveBeenCalledTimes(1);
    expect(stringify.mock.calls[0][0]).toBe(changed[1]);
    stringify.mockRestore();
    expect(store.getItem(threadsKey)).toBe(JSON.stringify(changed));
  });
});
