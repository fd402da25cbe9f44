// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { DialogProvider, useDialog, type DialogService } from "./dialog-service";
import { LanguageProvider } from "../lang/language";
import { chooseLang } from "../lang/translate";
import { CommandPalette, filterActions } from "../palette/CommandPalette";
import type { PaletteAction } from "../palette/palette-action";

beforeEach(() => chooseLang("en"));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function withService(): { service: () => DialogService } {
  let service: DialogService | null = null;
  function Grab() {
    service = useDialog();
    return null;
  }
  render(
    <LanguageProvider>
      <DialogProvider>
        <Grab />
      </DialogProvider>
    </LanguageProvider>,
  );
  return { service: () => service! };
}

describe("dialog service", () => {
  test("outside its provider useDialog fails with its message", () => {
    function Bad() {
      useDialog();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Bad />)).toThrow("useDialog must be used inside DialogProvider");
  });

  test.each([
    ["Enter with the focus on Cancel cancels", "Cancel", false],
    ["Enter with the focus on the confirm button confirms", "Delete all", true],
    ["Enter with the focus on no button confirms", null, true],
  ])("%s", async (_name, focus, expected) => {
    const user = userEvent.setup();
    const { service } = withService();
    let answer: Promise<boolean> = Promise.resolve(false);
    act(() => {
      answer = service().confirm({ title: "Delete every chat?", confirmLabel: "Delete all", danger: true });
    });
    // After the dialog's own focus move to its confirm button.
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Delete all" })));
    if (focus) screen.getByRole("button", { name: focus }).focus();
    else (document.activeElement as HTMLElement | null)?.blur();
    await user.keyboard("{Enter}");
    expect(await answer).toBe(expected);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("Escape cancels a confirm with false and a prompt with none", async () => {
    const user = userEvent.setup();
    const { service } = withService();
    let confirmed: Promise<boolean> = Promise.resolve(true);
    act(() => {
      confirmed = service().confirm({ title: "Sure?" });
    });
    await user.keyboard("{Escape}");
    expect(await confirmed).toBe(false);
    let prompted: Promise<string | null> = Promise.resolve("x");
    act(() => {
      prompted = service().prompt({ title: "Folder", defaultValue: "C:\\work" });
    });
    await user.keyboard("{Escape}");
    expect(await prompted).toBeNull();
  });

  test("a blank prompt ignores Enter; its confirm button then answers none; text is trimmed", async () => {
    const user = userEvent.setup();
    const { service } = withService();
    let prompted: Promise<string | null> = Promise.resolve("x");
    act(() => {
      prompted = service().prompt({ title: "Folder", placeholder: "path" });
    });
    const input = screen.getByPlaceholderText("path");
    await user.type(input, "   {Enter}");
    expect(screen.getByRole("dialog")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await prompted).toBeNull();
    act(() => {
      prompted = service().prompt({ title: "Folder", placeholder: "path" });
    });
    await user.type(screen.getByPlaceholderText("path"), "  /home/ana/work {Enter}");
    expect(await prompted).toBe("/home/ana/work");
  });

  test("tone danger without the danger flag: trash icon with a primary confirm; focus moves to confirm", async () => {
    vi.useFakeTimers();
    const { service } = withService();
    act(() => void service().confirm({ title: "Remove?", tone: "danger" }));
    const dialog = screen.getByRole("dialog");
    expect(dialog.className).toBe("dialog tone-danger");
    expect(dialog.querySelector(".dialog-icon svg")!.getAttribute("class")).toContain("trash");
    expect(screen.getByRole("button", { name: "Save" }).className).toBe("btn primary");
    act(() => vi.advanceTimersByTime(30));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Save" }));
  });
});

describe("command palette", () => {
  const ran: string[] = [];
  const actions: PaletteAction[] = [
    { id: "new", label: "New chat", detail: "Ctrl N", run: () => ran.push("new") },
    { id: "skills", label: "Manage skills", detail: "3 active skills", run: () => ran.push("skills") },
    { id: "settings", label: "Settings", detail: "Server and data", run: () => ran.push("settings") },
  ];

  test.each([
    ["", ["new", "skills", "settings"]],
    ["  SKILL ", ["skills"]],
    ["3 active", ["skills"]],
    ["zzz", []],
  ])("query %j lists %j", (query, ids) => {
    expect(filterActions(actions, query).map((a) => a.id)).toEqual(ids);
  });

  test("arrows stay inside the list, Enter runs the active item after closing; no match keeps it open", async () => {
    const user = userEvent.setup();
    ran.length = 0;
    const onClose = vi.fn();
    const { rerender } = render(
      <LanguageProvider>
        <CommandPalette open onClose={onClose} actions={actions} />
      </LanguageProvider>,
    );
    const input = screen.getByPlaceholderText("Search commands...");
    await user.click(input);
    await user.keyboard("{ArrowUp}{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}");
    expect(document.querySelector(".palette-item.is-active")!.textContent).toContain("Settings");
    await user.keyboard("{Enter}");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(ran).toEqual(["settings"]);
    await user.type(input, "nothing");
    expect(screen.getByText("No results.")).toBeTruthy();
    await user.keyboard("{Enter}");
    expect(ran).toEqual(["settings"]);
    rerender(
      <LanguageProvider>
        <CommandPalette open={false} onClose={onClose} actions={actions} />
      </LanguageProvider>,
    );
    rerender(
      <LanguageProvider>
        <CommandPalette open onClose={onClose} actions={actions} />
      </LanguageProvider>,
    );
    expect(screen.getAllByRole("button")).toHaveLength(3);
    expect(document.querySelector(".palette-item.is-active")!.textContent).toContain("New chat");
  });
});
