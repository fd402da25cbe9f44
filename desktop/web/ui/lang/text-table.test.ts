import { afterEach, describe, expect, test } from "vitest";
import { translations } from "./text-table";
import { approvalTexts } from "./text-table-tools";
import { storeTexts } from "./text-table-platform";
import { answerTexts } from "./text-table-answers";
import { routerTexts } from "./text-table-router";
import { setCurrentLang, setTextPlatform, translate, translateCurrent } from "./translate";

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe("text table", () => {
  const entries = Object.entries(translations);

  test("approval labels are found too and follow the same rules", () => {
    expect(translate("en", "approval.size", { n: 3 })).toBe("3 bytes");
    for (const [key, [id, en]] of Object.entries(approvalTexts)) {
      expect(key in translations, key).toBe(false);
      expect(placeholders(id), key).toEqual(placeholders(en));
    }
  });

  test("the store's notices are found too, in both languages with the same placeholders", () => {
    expect(translate("en", "store.tooLarge", { titles: "\u201cA\u201d" })).toBe(
      "Too large to save on this device: \u201cA\u201d. Kept only until the app closes.",
    );
    for (const [key, [id, en]] of Object.entries(storeTexts)) {
      expect(key in translations, key).toBe(false);
      expect(id.trim() !== "" && en.trim() !== "", key).toBe(true);
      expect(placeholders(id), key).toEqual(placeholders(en));
    }
  });

  test.each([
    ["answer body's", answerTexts, "chat.imageBlocked", { host: "a.test" }, "Image from a.test: click to load"],
    ["router's", routerTexts, "router.reason.docs", undefined, "The request focuses on documentation."],
  ])("the %s texts are found too, in both languages with the same placeholders", (_name, table, sample, vars, expected) => {
    expect(translate("en", sample, vars)).toBe(expected);
    for (const [key, [id, en]] of Object.entries(table)) {
      expect(key in translations, key).toBe(false);
      expect(id.trim() !== "" && en.trim() !== "", key).toBe(true);
      expect(placeholders(id), key).toEqual(placeholders(en));
    }
  });

  test("holds every key once, with both languages non-empty and the same placeholders", () => {
    expect(entries).toHaveLength(256);
    for (const [key, [id, en]] of entries) {
      expect(key).toMatch(/^[a-z]+(\.[A-Za-z0-9]+){1,2}$/);
      expect(id.trim(), key).not.toBe("");
      expect(en.trim(), key).not.toBe("");
      expect(placeholders(id), key).toEqual(placeholders(en));
    }
  });
});

describe("translate", () => {
  afterEach(() => setCurrentLang("id"));

  test.each([
    ["en", "menu.quit", undefined, "Quit"],
    ["id", "menu.quit", undefined, "Keluar"],
    ["fr", "menu.quit", undefined, "Keluar"],
    ["en", "x.y", undefined, "x.y"],
    ["id", "sidebar.messages", { n: 3 }, "3 pesan"],
    ["en", "sidebar.messages", { n: 3 }, "3 messages"],
    ["id", "sidebar.messages", undefined, "{n} pesan"],
    ["en", "sidebar.messages", { n: 0 }, "0 messages"],
    ["id", "tool.screenshotTook", { w: 1920, h: 1080, path: "C:\\s.png" }, "Tangkapan layar 1920x1080: C:\\s.png"],
    ["en", "chat.run.failed", { done: 1, failed: 1 }, "1 done · 1 failed"],
    ["id", "chat.credits", { value: "1.234,5" }, "1.234,5 kredit"],
    ["en", "chat.run.failed", { done: 2 }, "2 done · {failed} failed"],
  ])("%s %s %j", (lang, key, vars, expected) => {
    expect(translate(lang as "id" | "en", key, vars)).toBe(expected);
  });

  test("never re-reads inserted text or interprets replacement patterns", () => {
    expect(translate("en", "tool.edited", { path: "notes/{n}.md", n: 2 })).toBe("Edited: notes/{n}.md (2 replacements)");
    expect(translate("en", "tool.pathOutside", { path: "a$&b$1$$" })).toBe("Path outside the workspace was rejected: a$&b$1$$");
    expect(translate("en", "tool.unknown", { tool: "{tool}" })).toBe("Unknown tool: {tool}");
  });

  test.each([
    ["linux", "en", "settings.launchAtLogin", "Launch at login"],
    ["linux", "id", "login.point2", "Token disimpan di keyring sistem"],
    ["linux", "en", "menu.quit", "Quit"],
    ["windows", "en", "settings.launchAtLogin", "Launch at Windows startup"],
    ["windows", "id", "login.point2", "Token disimpan di Windows Credential Manager"],
  ] as const)("on %s, %s %s reads %j", (platform, lang, key, expected) => {
    setTextPlatform(platform);
    try {
      expect(translate(lang, key)).toBe(expected);
    } finally {
      setTextPlatform("windows");
    }
  });

  test("translateCurrent follows the current language", () => {
    setCurrentLang("en");
    expect(translateCurrent("app.denied")).toBe("Denied by the user.");
    setCurrentLang("id");
    expect(translateCurrent("app.denied")).toBe("Ditolak pengguna.");
  });
});

describe("stored language", () => {
  test.each([
    ["en", "en"],
    ["EN", "id"],
    ["fr", "id"],
    [null, "id"],
  ])("cv.lang %j starts as %s", async (stored, lang) => {
    const { installMemoryStorage } = await import("../../engine/testing/memory-storage");
    const { readStoredLang, chooseLang } = await import("./translate");
    const storage = installMemoryStorage();
    if (stored !== null) storage.setItem("cv.lang", stored);
    expect(readStoredLang()).toBe(lang);
    chooseLang("en");
    expect(storage.getItem("cv.lang")).toBe("en");
  });
});
