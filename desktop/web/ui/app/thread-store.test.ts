import { beforeEach, describe, expect, test } from "vitest";
import type { Thread, ThreadMessage } from "../../engine/types";
import { installMemoryStorage, type MemoryStorage } from "../../engine/testing/memory-storage";
import { installQuotaStorage } from "../testing/quota-storage";
import {
  loadThreads,
  maxStoredThreads,
  readStoredThreads,
  readStringList,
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

  test("an unreadable list is reported with its text; a readable one is not", () => {
    storage.setItem(threadsKey, "not json");
    expect(readStoredThreads().unreadable).toBe("not json");
    storage.setItem(threadsKey, "[]");
    expect(readStoredThreads().unreadable).toBeNull();
  });
});

describe("saving", () => {
  test("writes at most 120 conversations: the oldest-created one beyond is left out", () => {
    const list = Array.from({ length: 121 }, (_, i) => thread("t" + i, 1000 - i));
    expect(saveThreads(list)).toBe("");
    const stored = JSON.parse(storage.getItem(threadsKey)!);
    expect(stored).toHaveLength(maxStoredThreads);
    expect(stored.at(-1).id).toBe("t119");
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

  test("sheds attachment images first, keeping step images and reporting nothing", () => {
    installQuotaStorage(9000);
    const list = [withImages("new", 2), withImages("old", 1)];
    expect(saveThreads(list)).toBe("");
    const stored = JSON.parse(localStorage.getItem(threadsKey)!) as Thread[];
    expect(stored.map((t) => t.messages[0].attachments![0])).toMatchObject([{ dataUrl: "", name: "pic.png" }, { dataUrl: "" }]);
    expect(stored.every((t) => t.messages[1].steps![0].image!.length > 3000)).toBe(true);
    expect(list[0].messages[0].attachments![0]).toMatchObject({ dataUrl: image(3000) });
  });

  test("then step images of the oldest conversations, then the oldest conversations, and says so", () => {
    installQuotaStorage(5000);
    expect(saveThreads([withImages("new", 2), withImages("old", 1)])).toBe("shed");
    let stored = JSON.parse(localStorage.getItem(threadsKey)!) as Thread[];
    expect(stored.map((t) => [t.id, t.messages[1].steps![0].image!.length > 0])).toEqual([
      ["new", true],
      ["old", false],
    ]);

    installQuotaStorage(2500);
    expect(saveThreads([thread("b", 2, [message("x", { content: "y".repeat(1500) })]), thread("a", 1, [message("z", { content: "q".repeat(1500) })])])).toBe("shed");
    stored = JSON.parse(localStorage.getItem(threadsKey)!) as Thread[];
    expect(stored.map((t) => t.id)).toEqual(["b"]);
  });

  test("an unreadable stored list is copied aside once before the first save replaces it", () => {
    storage.setItem(threadsKey, "{broken");
    const session = { pendingBackup: readStoredThreads().unreadable };
    expect(saveThreads([thread("a", 1)], session)).toBe("");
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
    expect(saveThreads([thread("a", 1)], session)).toBe("no-backup");
    expect(quota.getItem(unreadableThreadsKey)).toBeNull();
    expect(JSON.parse(quota.getItem(threadsKey)!)[0].id).toBe("a");
  });
});

describe("titles and string lists", () => {
  test.each([
    ["  hello \n\n world\t\u00a0 again ", "hello world again"],
    ["a".repeat(54), "a".repeat(54)],
    ["b".repeat(55), "b".repeat(54) + "\u2026"],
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
