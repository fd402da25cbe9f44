import { describe, expect, test } from "vitest";
import type { Thread } from "../../engine/conversation";
import { translate } from "../lang/translate";
import type { Translate } from "../shared/translate-type";
import type { SaveReport } from "./thread-store";
import { storageNoticeText, untoldNews, withNews } from "./storage-notice";

const t: Translate = (key, vars) => translate("en", key, vars);
const chat = (id: string, title = "T" + id): Thread => ({ id, title, createdAt: 1, updatedAt: 1, agentId: "auto", modelId: "", messages: [] });
const report = (over: Partial<SaveReport>): SaveReport => ({ unsaved: [], overCap: [], dropped: [], shed: [], setAside: null, backupLost: false, ...over });

describe("the store's notice", () => {
  test("tells each thing once a session, and only what is new", () => {
    const told = new Set<string>();
    const first = untoldNews(report({ overCap: ["a"], shed: ["b"], setAside: "k" }), told);
    expect(first).toEqual({ overCap: ["a"], dropped: [], shed: ["b"], setAside: "k", backupLost: false });
    expect(untoldNews(report({ overCap: ["a"], shed: ["b"], setAside: "k" }), told)).toBeNull();
    // The same conversation dropped for the quota is a new thing to tell.
    const next = untoldNews(report({ overCap: ["a", "c"], dropped: ["a"] }), told)!;
    expect(next).toEqual({ overCap: ["c"], dropped: ["a"], shed: [], setAside: null, backupLost: false });
    // What the latest save no longer bears out goes: "b" was stored whole again.
    expect(withNews(first, report({ overCap: ["a", "c"], dropped: ["a"] }), next)).toEqual({
      overCap: ["a", "c"],
      dropped: ["a"],
      shed: [],
      setAside: "k",
      backupLost: false,
    });
    expect(withNews({ ...first!, setAside: null }, report({}), null)).toBeNull();
  });

  test("names three conversations and counts the rest; one no longer in the list is left out", () => {
    const threads = ["a", "b", "c", "d", "e"].map((id) => chat(id));
    threads[1] = chat("b", "");
    const news = { overCap: ["a", "b", "gone", "c", "d", "e"], dropped: [], shed: [], setAside: null, backupLost: false };
    expect(storageNoticeText([], news, threads, t)).toBe(
      "Only the 120 most recently used chats are kept on this device: \u201cTa\u201d, \u201cNew chat\u201d, \u201cTc\u201d and 2 more will be gone once the app closes.",
    );
    expect(storageNoticeText([], { ...news, overCap: ["gone"] }, threads, t)).toBe("");
  });
});
