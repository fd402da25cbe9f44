// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Thread } from "../../engine/conversation";
import { LanguageProvider } from "../lang/language";
import { chooseLang } from "../lang/translate";
import { DialogProvider } from "../dialogs/dialog-service";
import { Sidebar, firstFrameItems } from "./Sidebar";
import { groupThreadsByAge, midnightDaysAgo, threadTimeLabel, visibleThreads } from "./thread-groups";
import { StatusBar, folderName } from "../bars/StatusBar";
import { TopBar } from "../bars/TopBar";

const labels = { today: "Today", yesterday: "Yesterday", last7: "Last 7 days", older: "Older" };
const thread = (id: string, updatedAt: number, title = "T " + id, contents: string[] = []): Thread => ({
  id,
  title,
  createdAt: 0,
  updatedAt,
  agentId: "auto",
  modelId: "m",
  messages: contents.map((content, i) => ({ id: id + i, role: "user", content, createdAt: 0, agentId: "auto", modelId: "m" })),
});

beforeEach(() => chooseLang("en"));
afterEach(() => cleanup());

describe("age groups", () => {
  const now = new Date(2026, 2, 29, 15, 30); // the day after a daylight-saving change in many zones
  const today = midnightDaysAgo(0, now);
  test.each([
    ["midnight today", today, "today"],
    ["in the future", now.getTime() + 86_400_000, "today"],
    ["a millisecond before midnight", today - 1, "yesterday"],
    ["midnight seven days ago", midnightDaysAgo(7, now), "last7"],
    ["a millisecond earlier", midnightDaysAgo(7, now) - 1, "older"],
  ])("%s", (_name, stamp, group) => {
    expect(groupThreadsByAge([thread("a", stamp)], labels, now).map((g) => g.id)).toEqual([group]);
  });

  test("midnights are calendar dates, not multiples of 24 hours", () => {
    const day = new Date(midnightDaysAgo(3, now));
    expect([day.getHours(), day.getMinutes(), day.getDate()]).toEqual([0, 0, 26]);
  });

  test("sorts newest first, keeps stored order on ties, and searches titles and messages", () => {
    const list = [thread("a", 1, "Plan"), thread("b", 5), thread("c", 5), thread("d", 9, "x", ["Release NOTES"])];
    expect(visibleThreads(list, "").map((t) => t.id)).toEqual(["d", "b", "c", "a"]);
    expect(visibleThreads([thread("p", 1, "the plan"), ...list], " Plan").map((t) => t.id)).toEqual(["p", "a"]);
    expect(visibleThreads(list, "Notes").map((t) => t.id)).toEqual(["d"]);
    expect(visibleThreads(list, "   ")).toHaveLength(4);
  });

  test.each([
    ["id-ID", new Date(2026, 0, 5, 9, 5), "09.05"],
    ["en-US", new Date(2026, 0, 5, 9, 5), "09:05 AM"],
    ["id-ID", new Date(2026, 0, 4, 9, 5), "4 Jan"],
    ["en-US", new Date(2026, 0, 4, 9, 5), "Jan 4"],
  ])("threadTimeLabel in %s of %s", (locale, date, text) => {
    expect(threadTimeLabel(date.getTime(), locale, new Date(2026, 0, 5, 18, 0))).toBe(text);
  });
});

describe("sidebar", () => {
  const renderSidebar = (threads: Thread[], onDelete = vi.fn(), onSelect = vi.fn()) =>
    render(
      <LanguageProvider>
        <DialogProvider>
          <Sidebar
            threads={threads}
            activeThreadId={threads[0]?.id ?? null}
            user={{ id: "", email: "", name: null }}
            me={null}
            onSelect={onSelect}
            onNew={() => {}}
            onDelete={onDelete}
            onSettings={() => {}}
            onOpenSkills={() => {}}
            onOpenPalette={() => {}}
          />
        </DialogProvider>
      </LanguageProvider>,
    );

  test("empty list texts: a search of blanks shows no results", async () => {
    const user = userEvent.setup();
    renderSidebar([]);
    expect(screen.getByText("No chats yet.")).toBeTruthy();
    await user.type(screen.getByPlaceholderText("Search chats"), "  ");
    expect(screen.getByText("No results.")).toBeTruthy();
    expect(screen.getByText("Corvane user")).toBeTruthy();
    expect(screen.getByText("Loading plan...")).toBeTruthy();
    expect(document.querySelector(".avatar")!.textContent).toBe("");
  });

  test("a long list draws the conversations a window shows first, then the rest, in the same order", async () => {
    const now = Date.now();
    const long = Array.from({ length: 120 }, (_, i) => thread("t" + i, now - ((i * 7) % 120) * 3_600_000));
    renderSidebar(long);
    const drawn = () => Array.from(document.querySelectorAll(".thread-item .thread-title"), (el) => el.textContent);
    const order = visibleThreads(long, "").map((t) => t.title);
    const first = firstFrameItems(window.innerHeight);
    expect(drawn()).toHaveLength(first);
    expect(drawn()).toEqual(order.slice(0, first));
    await waitFor(() => expect(drawn()).toHaveLength(120));
    expect(drawn()).toEqual(order);
  });

  // A row is about 51 CSS px high: the first frame draws enough rows to fill the window, and
  // not three times as many (each one drawn then holds back the first paint).
  test.each([
    ["a short window", 480],
    ["an ordinary window", 912],
    ["a tall window", 1440],
  ])("%s's first frame draws the rows that fill it, not many more", (_name, height) => {
    const before = Object.getOwnPropertyDescriptor(window, "innerHeight");
    Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
    try {
      const now = Date.now();
      renderSidebar(Array.from({ length: 120 }, (_, i) => thread("t" + i, now - i * 60_000)));
      const drawn = document.querySelectorAll(".thread-item").length;
      expect(drawn * 51).toBeGreaterThanOrEqual(height);
      expect(drawn).toBeLessThanOrEqual(Math.ceil(height / 40));
    } finally {
      if (before) Object.defineProperty(window, "innerHeight", before);
    }
  });

  test("delete asks first; only a confirmation deletes, and it never selects", async () => {
    const user = userEvent.setup();
    const onDelete = vi.fn();
    const onSelect = vi.fn();
    renderSidebar([thread("a", Date.now())], onDelete, onSelect);
    await user.click(screen.getByRole("button", { name: "Delete chat" }));
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onDelete).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "Delete chat" }));
    await user.click(screen.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(onDelete).toHaveBeenCalledWith("a"));
    expect(onSelect).not.toHaveBeenCalled();
    act(() => (document.querySelector(".thread-item") as HTMLElement).focus());
    await user.keyboard(" ");
    expect(onSelect).toHaveBeenCalledWith("a");
  });
});

describe("bars", () => {
  test.each([
    ["C:\\Users\\ana\\proj\\", "proj"],
    ["/home/ana/work", "work"],
    ["plain", "plain"],
  ])("folderName(%j)", (path, name) => {
    expect(folderName(path)).toBe(name);
  });

  test("status bar: unknown permission reads as ask, missing numbers as a dash, version v—", () => {
    render(
      <LanguageProvider>
        <StatusBar workspace="  " model={null} permission={"AUTO" as "ask"} me={{ available_milli: undefined }} version="" />
      </LanguageProvider>,
    );
    const text = document.querySelector(".statusbar")!.textContent!;
    expect(text).toContain("No workspace");
    expect(text).toContain("Ask permission");
    expect(text).toContain("v—");
    expect(text).not.toContain("NaN");
  });

  test("top bar balance in the interface locale and the theme toggle's label", () => {
    chooseLang("id");
    render(
      <LanguageProvider>
        <TopBar title="Judul" me={{ available_milli: 1_234_000 }} theme="light" onTheme={() => {}} onSettings={() => {}} onToggleInspector={() => {}} inspectorOpen />
      </LanguageProvider>,
    );
    expect(screen.getByText("1.234 kredit")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Tema gelap" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "ID" }).getAttribute("aria-pressed")).toBe("true");
  });
});
