// @vitest-environment jsdom
// A search keystroke draws again only the list items that changed: none when the same
// conversations still show, and none of those that stay when the list narrows.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { Thread } from "../../engine/conversation";
import { LanguageProvider } from "../lang/language";
import { chooseLang } from "../lang/translate";
import { DialogProvider } from "../dialogs/dialog-service";
import { Sidebar } from "./Sidebar";

// Each list item formats its time once per render: the count of item renders.
const itemRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("./thread-groups", async (original) => {
  const real = await original<typeof import("./thread-groups")>();
  return {
    ...real,
    threadTimeLabel: (...args: Parameters<typeof real.threadTimeLabel>) => {
      itemRenders.count += 1;
      return real.threadTimeLabel(...args);
    },
  };
});

beforeEach(() => chooseLang("en"));
afterEach(() => cleanup());

const now = Date.now();
const threads: Thread[] = Array.from({ length: 30 }, (_, i) => ({
  id: "t" + i,
  title: `Conversation ${i} about ${i % 2 ? "alpha" : "beta"}`,
  createdAt: 0,
  updatedAt: now - i * 60_000,
  agentId: "auto",
  modelId: "m",
  messages: [],
}));

test("a keystroke redraws only the list items that changed", async () => {
  render(
    <LanguageProvider>
      <DialogProvider>
        <Sidebar threads={threads} activeThreadId="t3" user={{ id: "u", email: "d@example.com", name: "Dewi" }} me={null}
          onSelect={() => {}} onNew={() => {}} onDelete={() => {}} onSettings={() => {}} onOpenSkills={() => {}} onOpenPalette={() => {}} />
      </DialogProvider>
    </LanguageProvider>,
  );
  const field = screen.getByPlaceholderText("Search chats");
  const shown = () => document.querySelectorAll(".thread-item").length;
  // The first frame draws only the rows a window shows; the rest follow in the next one.
  await waitFor(() => expect(shown()).toBe(30));

  itemRenders.count = 0;
  fireEvent.change(field, { target: { value: "conv" } });
  expect(shown()).toBe(30);
  expect(itemRenders.count).toBe(0);

  fireEvent.change(field, { target: { value: "conversation 1" } });
  expect(shown()).toBe(11);
  expect(itemRenders.count).toBe(0);

  fireEvent.change(field, { target: { value: "" } });
  expect(shown()).toBe(30);
  expect(itemRenders.count).toBe(19);
});
