// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import type { Attachment } from "../../engine/conversation";
import type { ModelEntry } from "../../engine/service/wire-types";
import { renderIn } from "../chat/chat-testing";
import { Composer, type ComposerProps } from "./Composer";
import { browserReaders, maxAttachmentBytes, type FileReaders } from "./attachment-reads";

afterEach(cleanup);

const models: ModelEntry[] = [
  { id: "a", display_name: "Alpha", corvane: { context_window: 200_000, credits_per_1m_input: 1500, capabilities: ["vision"] } },
  { id: "b", display_name: "Beta" },
];

type Sent = { text: string; attachments: Attachment[] };

function Harness(props: Partial<ComposerProps> & { sent: Sent[]; start?: Attachment[] }) {
  const [attachments, setAttachments] = useState<Attachment[]>(props.start ?? []);
  return (
    <Composer
      disabled={false} streaming={false} models={models} model={models[0]} onModel={() => {}} visionEnabled
      onStop={() => {}} workspace="" selectedSkillCount={0} permission="ask" onPermission={() => {}}
      {...props}
      attachments={attachments}
      onAttachmentsChange={setAttachments}
      onSend={(text, list) => props.sent.push({ text, attachments: list })}
    />
  );
}

function setup(over: Partial<ComposerProps> & { start?: Attachment[] } = {}, lang: "id" | "en" = "en") {
  const sent: Sent[] = [];
  const view = renderIn(lang, <Harness sent={sent} {...over} />);
  const area = view.container.querySelector("textarea")!;
  const picker = (kind: "text" | "image") => view.container.querySelector<HTMLInputElement>(`input[data-picker=${kind}]`)!;
  const chips = () => Array.from(view.container.querySelectorAll(".attach-name")).map((c) => c.textContent);
  const notice = () => view.container.querySelector(".composer-hint")!.textContent;
  return { ...view, sent, area, picker, chips, notice };
}

function pick(input: HTMLInputElement, files: File[]) {
  Object.defineProperty(input, "files", { configurable: true, value: files });
  fireEvent.change(input);
}

const file = (name: string, size: number, type: string) => new File([new Uint8Array(size)], name, { type });
const instantReaders: FileReaders = { readText: async (f) => "text of " + f.name, readDataUrl: async (f) => "data:" + f.type + ";base64," + f.name };

describe("keys and sending", () => {
  it.each([
    ["Enter", { key: "Enter" }, true],
    ["Shift+Enter", { key: "Enter", shiftKey: true }, false],
    ["Enter while composing", { key: "Enter", isComposing: true }, false],
    ["the Enter WebKit delivers after compositionend", { key: "Enter", keyCode: 229 }, false],
  ])("%s", (_name, init, sends) => {
    const { area, sent } = setup();
    fireEvent.change(area, { target: { value: "  hello\nthere  " } });
    const event = fireEvent.keyDown(area, init);
    expect(sent).toEqual(sends ? [{ text: "hello\nthere", attachments: [] }] : []);
    expect(area.value).toBe(sends ? "" : "  hello\nthere  ");
    expect(event).toBe(!sends);
  });

  it("while streaming Enter sends nothing and the stop button replaces send", () => {
    const onStop = vi.fn();
    const { area, sent, container } = setup({ streaming: true, onStop });
    fireEvent.change(area, { target: { value: "next" } });
    fireEvent.keyDown(area, { key: "Enter" });
    expect(sent).toEqual([]);
    expect(area.value).toBe("next");
    expect(area.placeholder).toBe("Writing a reply...");
    fireEvent.click(container.querySelector(".send-btn.stop")!);
    expect(onStop).toHaveBeenCalled();
  });

  it("blank text keeps send disabled; without a model the whole input is inert", () => {
    const { area, container } = setup();
    fireEvent.change(area, { target: { value: " \n\t " } });
    expect(container.querySelector<HTMLButtonElement>(".send-btn")!.disabled).toBe(true);
    cleanup();
    const none = setup({ disabled: true, model: null });
    for (const b of none.container.querySelectorAll<HTMLButtonElement>(".composer-bar button")) expect(b.disabled).toBe(true);
    expect(none.area.disabled).toBe(true);
    expect(none.container.querySelector(".send-btn .spin")).not.toBeNull();
    expect(none.container.querySelector(".model-pick")!.textContent).toBe("Choose model");
  });
});

describe("picking files", () => {
  it.each([
    ["text", "exact.txt", maxAttachmentBytes, "text/plain", ["exact.txt"], "Enter to send · Shift+Enter for a new line"],
    ["text", "big.txt", maxAttachmentBytes + 1, "text/plain", [], "big.txt is over 2 MB."],
    ["image", "exact.png", maxAttachmentBytes, "image/png", ["exact.png"], "Enter to send · Shift+Enter for a new line"],
    ["image", "big.png", maxAttachmentBytes + 1, "image/png", [], "big.png is over 2 MB."],
    ["image", "notes.txt", 10, "text/plain", [], "notes.txt is not an image."],
  ] as const)("%s picker with %s of %d bytes", async (kind, name, size, type, chips, hint) => {
    const c = setup({ readers: instantReaders });
    pick(c.picker(kind), [file(name, size, type)]);
    await waitFor(() => expect(c.notice()).toBe(hint));
    await waitFor(() => expect(c.chips()).toEqual(chips));
  });

  it.each([
    [[], ["a.png", "b.png", "c.png"], ["a.png", "b.png"], "Up to 2 images per message."],
    [["old.png"], ["a.png", "b.png"], ["old.png", "a.png"], "Up to 2 images per message."],
    [["old.png", "older.png"], ["huge.png"], ["old.png", "older.png"], "huge.png is over 2 MB."],
  ])("with %j attached, picking %j", async (before, names, chips, hint) => {
    const start = before.map((n) => ({ kind: "image", id: n, name: n, path: n, mime: "image/png", dataUrl: "data:image/png;base64," }) as Attachment);
    const c = setup({ readers: instantReaders, start });
    pick(c.picker("image"), names.map((n) => file(n, n === "huge.png" ? maxAttachmentBytes + 1 : 4, "image/png")));
    await waitFor(() => expect(c.notice()).toBe(hint));
    expect(c.chips()).toEqual(chips);
  });

  it("the same file picked twice is attached twice; the picker is cleared each time", async () => {
    const c = setup();
    const f = new File(["hello"], "same.md", { type: "" });
    pick(c.picker("text"), [f]);
    await waitFor(() => expect(c.chips()).toEqual(["same.md"]));
    pick(c.picker("text"), [f]);
    await waitFor(() => expect(c.chips()).toEqual(["same.md", "same.md"]));
    expect(c.picker("text").value).toBe("");
    expect(browserReaders).toBeDefined();
  });

  it("without vision the image button is disabled with its tooltip, and attached images stay", () => {
    const start = [{ kind: "image", id: "i", name: "kept.png", path: "kept.png", mime: "image/png", dataUrl: "data:image/png;base64," } as Attachment];
    const c = setup({ visionEnabled: false, start });
    const button = screen.getByTitle("This model can't read images") as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(c.chips()).toEqual(["kept.png"]);
  });
});

// Reads that finish when the test says so.
function gatedReaders() {
  const gates = new Map<string, () => void>();
  const wait = (name: string) => new Promise<void>((resolve) => gates.set(name, resolve));
  const readers: FileReaders = {
    readText: async (f) => {
      await wait(f.name);
      return "text of " + f.name;
    },
    readDataUrl: async (f) => {
      await wait(f.name);
      return "data:image/png;base64,";
    },
  };
  const open = async (name: string) => {
    await waitFor(() => expect(gates.has(name)).toBe(true));
    await act(async () => gates.get(name)!());
  };
  return { readers, open, started: (name: string) => gates.has(name) };
}

describe("reads that overlap", () => {
  it("two picks one after the other both keep their files, in pick order", async () => {
    const g = gatedReaders();
    const c = setup({ readers: g.readers });
    pick(c.picker("text"), [file("one.txt", 3, "text/plain"), file("two.txt", 3, "text/plain")]);
    pick(c.picker("text"), [file("three.txt", 3, "text/plain")]);
    await g.open("one.txt");
    // The later pick waits for the earlier one, so its read has not begun.
    expect(g.started("three.txt")).toBe(false);
    await g.open("two.txt");
    await g.open("three.txt");
    await waitFor(() => expect(c.chips()).toEqual(["one.txt", "two.txt", "three.txt"]));
  });

  it("a read that ends after a send adds to the new message, not to the sent one", async () => {
    const g = gatedReaders();
    const c = setup({ readers: instantReaders });
    pick(c.picker("text"), [file("first.txt", 3, "text/plain")]);
    await waitFor(() => expect(c.chips()).toEqual(["first.txt"]));
    c.rerender(<Harness sent={c.sent} readers={g.readers} />);
    pick(c.picker("text"), [file("late.txt", 3, "text/plain")]);
    fireEvent.change(c.area, { target: { value: "go" } });
    fireEvent.keyDown(c.area, { key: "Enter" });
    expect(c.sent.map((s) => s.attachments.map((a) => a.name))).toEqual([["first.txt"]]);
    await g.open("late.txt");
    await waitFor(() => expect(c.chips()).toEqual(["late.txt"]));
    expect(c.sent[0].attachments.map((a) => a.name)).toEqual(["first.txt"]);
  });
});

describe("bar and menus", () => {
  it.each([
    ["C:\\work\\proj", 3, ["proj", "·", "3 skills"], "C:\\work\\proj"],
    ["/home/u/site/", 0, [""], "/home/u/site/"],
    ["proj", 1, ["proj", "·", "1 skills"], "proj"],
    ["", 2, ["2 skills"], null],
  ])("context for %j with %d skills", (workspace, count, parts, title) => {
    const { container } = setup({ workspace, selectedSkillCount: count });
    const spans = Array.from(container.querySelectorAll(".composer-context > span"));
    expect(spans.map((s) => s.textContent)).toEqual(parts);
    expect(spans[0]?.getAttribute("title") ?? null).toBe(title);
  });

  it("the model menu lists prices and context in the locale and leaves out what is missing", () => {
    const onModel = vi.fn();
    const { container } = setup({ onModel }, "id");
    fireEvent.click(container.querySelector(".model-pick")!);
    const entries = Array.from(container.querySelectorAll(".model-menu .menu-item"));
    expect(entries.map((e) => e.querySelector(".menu-item-sub")!.textContent)).toEqual(["1.500 kredit / 1M in · 200K konteks", ""]);
    expect(entries[0].className).toContain("is-active");
    fireEvent.click(entries[1]);
    expect(onModel).toHaveBeenCalledWith("b");
    expect(container.querySelector(".model-menu")).toBeNull();
  });

  it("the permission menu closes the model menu, checks the current mode and closes on an outside press", () => {
    const onPermission = vi.fn();
    const { container } = setup({ onPermission, permission: "sideways" as never });
    fireEvent.click(container.querySelector(".model-pick")!);
    const perm = container.querySelector(".composer-perm")!;
    expect(perm.className).toBe("composer-perm is-ask");
    fireEvent.click(perm);
    expect(container.querySelector(".model-menu")).toBeNull();
    expect(perm.getAttribute("aria-expanded")).toBe("true");
    const items = screen.getAllByRole("menuitemradio");
    expect(items.map((i) => i.getAttribute("aria-checked"))).toEqual(["true", "false", "false"]);
    press(document.body);
    expect(container.querySelector(".perm-menu")).toBeNull();
    press(perm);
    press(screen.getByText("Full access"));
    expect(onPermission).toHaveBeenCalledWith("full");
  });
});

// One press as the web view delivers it: pointer events first, then the mouse events.
function press(target: Element) {
  fireEvent.pointerDown(target);
  fireEvent.mouseDown(target);
  fireEvent.pointerUp(target);
  fireEvent.mouseUp(target);
  fireEvent.click(target, { detail: 1 });
}

describe("menus: Escape, and a press outside only closes", () => {
  const menus = [
    ["model", ".model-pick", ".model-menu"],
    ["permission", ".composer-perm", ".perm-menu"],
  ] as const;

  it.each(menus)("the %s menu closes on Escape, from the text box too", (_name, button, menu) => {
    const { container, area } = setup();
    fireEvent.click(container.querySelector(button)!);
    expect(container.querySelector(menu)).not.toBeNull();
    fireEvent.keyDown(area, { key: "Escape" });
    expect(container.querySelector(menu)).toBeNull();
    expect(container.querySelector(button)!.getAttribute("aria-expanded")).toBe("false");
  });

  it.each(menus)("a press on the send button while the %s menu is open closes it and sends nothing", (_name, button, menu) => {
    const onModel = vi.fn();
    const onPermission = vi.fn();
    const { container, area, sent } = setup({ onModel, onPermission });
    fireEvent.change(area, { target: { value: "hello" } });
    fireEvent.click(container.querySelector(button)!);
    const send = container.querySelector(".send-btn")!;
    const reached = vi.fn();
    send.addEventListener("mousedown", reached);
    send.addEventListener("click", reached);
    press(send);
    expect(container.querySelector(menu)).toBeNull();
    expect(sent).toEqual([]);
    expect(reached).not.toHaveBeenCalled();
    expect(onModel).not.toHaveBeenCalled();
    expect(onPermission).not.toHaveBeenCalled();
    // The menu is closed: the next press is the user's again.
    press(send);
    expect(sent).toEqual([{ text: "hello", attachments: [] }]);
  });

  // Released off the window, a press brings no click: what comes next is a new press, a key,
  // or a click from the keyboard, and none of them is held.
  it.each([
    ["the next press", (send: Element) => press(send)],
    ["a key and its click", (send: Element) => {
      fireEvent.keyDown(send, { key: "Enter" });
      fireEvent.click(send, { detail: 1 });
    }],
    ["a click from the keyboard", (send: Element) => fireEvent.click(send, { detail: 0 })],
  ])("a press released where no click follows is held only until %s", (_case, next) => {
    const { container, area, sent } = setup();
    fireEvent.change(area, { target: { value: "hello" } });
    fireEvent.click(container.querySelector(".composer-perm")!);
    fireEvent.pointerDown(document.body);
    fireEvent.mouseDown(document.body);
    expect(container.querySelector(".perm-menu")).toBeNull();
    next(container.querySelector(".send-btn")!);
    expect(sent).toEqual([{ text: "hello", attachments: [] }]);
  });

  it("a press on the other menu's button closes the open menu and opens that one", () => {
    const { container } = setup();
    fireEvent.click(container.querySelector(".composer-perm")!);
    press(container.querySelector(".model-pick")!);
    expect(container.querySelector(".perm-menu")).toBeNull();
    expect(container.querySelector(".model-menu")).not.toBeNull();
    press(container.querySelector(".composer-perm")!);
    expect(container.querySelector(".model-menu")).toBeNull();
    expect(container.querySelector(".perm-menu")).not.toBeNull();
  });

  it("Escape under a dialog is the dialog's: the menu stays open beneath it", () => {
    const { container, area } = setup();
    fireEvent.click(container.querySelector(".composer-perm")!);
    const overlay = document.body.appendChild(document.createElement("div"));
    overlay.dataset.overlay = "settings";
    fireEvent.keyDown(area, { key: "Escape" });
    expect(container.querySelector(".perm-menu")).not.toBeNull();
    overlay.remove();
    fireEvent.keyDown(area, { key: "Escape" });
    expect(container.querySelector(".perm-menu")).toBeNull();
  });
});
