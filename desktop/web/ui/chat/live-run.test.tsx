// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import type { Thread, ThreadMessage, ToolStep } from "../../engine/conversation";
import { ChatView, type ChatViewProps, type LiveRunView } from "./ChatView";
import { answer, renderIn, request } from "./chat-testing";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function thread(messages: ThreadMessage[]): Thread {
  return { id: "t", title: "x", createdAt: 0, updatedAt: 0, agentId: "auto", modelId: "m", messages };
}

function chat(messages: ThreadMessage[], over: Partial<ChatViewProps> = {}) {
  const props: ChatViewProps = {
    thread: thread(messages), model: null, userName: "", theme: "dark", streaming: true,
    onPrompt: vi.fn(), onRegenerate: vi.fn(), onDecide: vi.fn(), ...over,
  };
  return { props, ...renderIn("en", <ChatView {...props} />) };
}

const step = (tool: string, args: Record<string, unknown>, status: ToolStep["status"] = "awaiting"): ToolStep => ({
  id: "s-" + tool, tool, label: tool + " call", args, status, output: "earlier output",
});

function liveOn(m: ThreadMessage, workspace = "C:\\work\\proj", permission: LiveRunView["permission"] = "ask"): LiveRunView {
  return { messageId: m.id, workspace, permission };
}

describe("approval box", () => {
  it("shows the whole command and the working folder the run started with; Allow and Deny decide", () => {
    const command = "npm run build -- --mode production && " + "x".repeat(400);
    const m = answer({ steps: [step("shell", { command })] });
    const { container, props } = chat([request("go"), m], { liveRun: liveOn(m) });
    const box = container.querySelector(".approval-box")!;
    expect(box.textContent).toContain("This tool changes your computer. Allow it?");
    expect(box.querySelector(".approval-field.is-block pre")?.textContent).toBe(command);
    expect(box.textContent).toContain("C:\\work\\proj");
    // An awaiting step shows no output section even when it has output.
    expect(container.querySelector(".step-detail")).toBeNull();
    fireEvent.click(screen.getByText("Allow"));
    fireEvent.click(screen.getByText("Deny"));
    expect(props.onDecide).toHaveBeenNthCalledWith(1, m.id, "s-shell", true);
    expect(props.onDecide).toHaveBeenNthCalledWith(2, m.id, "s-shell", false);
  });

  it("without a workspace the shell runs in the host's folder, and says so", () => {
    const m = answer({ steps: [step("shell", { command: "dir" })] });
    const { container } = chat([request("go"), m], { liveRun: liveOn(m, "") });
    expect(container.querySelector(".approval-box")?.textContent).toContain("the app's folder (no workspace)");
  });

  it("a file write shows its resolved path, size and first lines, marking what is left out", () => {
    const content = Array.from({ length: 25 }, (_, i) => "line " + (i + 1)).join("\n");
    const m = answer({ steps: [step("fs_write", { path: "notes\\a.txt", content })] });
    const { container } = chat([request("go"), m], { liveRun: liveOn(m) });
    const box = container.querySelector(".approval-box")!;
    expect(box.textContent).toContain("C:\\work\\proj\\notes\\a.txt");
    expect(box.textContent).toContain(new TextEncoder().encode(content).length + " bytes");
    expect(box.textContent).toContain("First 20 lines");
    const preview = box.querySelector(".approval-field.is-block pre")!.textContent!;
    expect(preview).toContain("line 20");
    expect(preview).not.toContain("line 21");
    expect(box.querySelector(".approval-more")).not.toBeNull();
  });

  it("an edit shows both strings whole; a desktop action shows its fields", () => {
    const m = answer({
      steps: [
        step("fs_edit", { path: "a.ts", old_string: "const a = 1;\n", new_string: "const a = 2;\n", replace_all: true }),
        { ...step("desktop", { action: "type", window: "Notepad", text: "hello", x: 10, y: 20 }), id: "d" },
      ],
    });
    const { container } = chat([request("go"), m], { liveRun: liveOn(m) });
    const [edit, desktop] = Array.from(container.querySelectorAll(".approval-box"));
    expect(Array.from(edit.querySelectorAll("pre")).map((p) => p.textContent)).toEqual(["const a = 1;\n", "const a = 2;\n"]);
    expect(edit.textContent).toContain("Replace every occurrence");
    expect(desktop.textContent).toContain("Notepad");
    expect(desktop.textContent).toContain("hello");
    expect(desktop.textContent).toContain("10, 20");
  });

  it("uses the permission the run started with: full access lets a folder outside the workspace through", () => {
    const m = answer({ steps: [step("fs_write", { path: "D:\\elsewhere\\x.txt", content: "x" })] });
    const asked = chat([request("go"), m], { liveRun: liveOn(m, "C:\\work\\proj", "ask") });
    expect(asked.container.querySelector(".approval-problem")).not.toBeNull();
    cleanup();
    const full = chat([request("go"), m], { liveRun: liveOn(m, "C:\\work\\proj", "full") });
    expect(full.container.querySelector(".approval-problem")).toBeNull();
  });
});

describe("saved mid-run", () => {
  it("live states of a message that is not the live run's show as failed, without buttons or spinners", () => {
    const stale = answer({
      content: "half",
      steps: [step("shell", { command: "rm -r build" }, "awaiting"), { ...step("fs_read", {}, "running"), id: "r" }],
      subagents: [
        { id: "risk", title: "Risk", focus: "f", status: "queued" },
        { id: "steps", title: "Steps", focus: "f", status: "running", output: "o" },
      ],
    });
    const live = answer();
    const { container } = chat([request("a"), stale, request("b"), live], { liveRun: { messageId: live.id, workspace: "", permission: "ask" } });
    const old = container.querySelector(`[data-message="${stale.id}"]`)!;
    expect(old.querySelector(".approval-box")).toBeNull();
    expect(old.querySelector(".spin")).toBeNull();
    expect(Array.from(old.querySelectorAll(".step-row")).map((r) => r.className)).toEqual(["step-row is-error", "step-row is-error"]);
    expect(Array.from(old.querySelectorAll(".run-state")).map((r) => r.textContent)).toEqual(["failed", "failed"]);
    expect(old.querySelector(".run-count")?.textContent).toBe("0 done · 2 failed");
  });

  it("with no run at all nothing is live", () => {
    const m = answer({ content: "x", steps: [step("shell", { command: "ls" })] });
    const { container } = chat([request("a"), m], { streaming: false });
    expect(container.querySelector(".approval-box")).toBeNull();
    expect(container.querySelector(".step-row.is-error")).not.toBeNull();
  });
});

// jsdom has no layout: the container's sizes are given here and scrollTop is a plain number.
function layout(el: HTMLElement, height: { content: number; view: number }) {
  let top = 0;
  Object.defineProperty(el, "scrollHeight", { configurable: true, get: () => height.content });
  Object.defineProperty(el, "clientHeight", { configurable: true, get: () => height.view });
  Object.defineProperty(el, "scrollTop", { configurable: true, get: () => top, set: (v: number) => { top = Math.max(0, Math.min(v, height.content - height.view)); } });
  return { set: (v: number) => { el.scrollTop = v; fireEvent.scroll(el); } };
}

describe("following the bottom", () => {
  function streamingChat() {
    const m = answer({ content: "start" });
    const view = chat([request("go"), m]);
    const el = view.container.querySelector<HTMLElement>(".chat-scroll")!;
    const size = { content: 1000, view: 400 };
    const scroll = layout(el, size);
    let shown = view.props.thread!.messages;
    const show = (messages: ThreadMessage[], extra: number) => {
      size.content += extra;
      shown = messages;
      view.rerender(<ChatView {...view.props} thread={thread(messages)} />);
    };
    const grow = (content: string, extra: number) => show([...shown.slice(0, -1), { ...shown[shown.length - 1], content }], extra);
    const ask = (text: string, extra: number) => show([...shown, request(text), answer()], extra);
    return { el, size, scroll, grow, ask };
  }

  it("a smooth scroll's positions on the way down do not unpin the view", () => {
    const { el, scroll, grow } = streamingChat();
    grow("start and a large chunk", 2000);
    expect(el.scrollTop).toBe(2600);
    // The smooth animation reports positions far from the end before it gets there.
    scroll.set(1200);
    scroll.set(2000);
    grow("start and a large chunk, then more", 50);
    expect(el.scrollTop).toBe(2650);
  });

  it("the user's own scroll up unpins it; scrolling back within 120 px pins it again", () => {
    const { el, scroll, grow } = streamingChat();
    grow("a", 100);
    fireEvent.wheel(el, { deltaY: -300 });
    scroll.set(el.scrollTop - 300);
    const kept = el.scrollTop;
    grow("ab", 100);
    expect(el.scrollTop).toBe(kept);
    fireEvent.keyDown(el, { key: "End" });
    scroll.set(el.scrollHeight - el.clientHeight - 100);
    grow("abc", 100);
    expect(el.scrollTop).toBe(el.scrollHeight - el.clientHeight);
  });

  // WebKit delivers a wheel's scroll event a frame after the wheel; at 30 to 100 ms per chunk a
  // chunk often renders in between.
  it.each([
    ["far up", -300],
    ["one notch, still within 120 px of the end", -50],
  ])("a chunk between the wheel and its scroll event does not undo a scroll up (%s)", (_what, delta) => {
    const { el, scroll, grow } = streamingChat();
    grow("a", 100);
    const before = el.scrollTop;
    fireEvent.wheel(el, { deltaY: delta });
    grow("ab", 100);
    expect(el.scrollTop).toBe(before);
    scroll.set(before + delta);
    for (const chunk of ["abc", "abcd", "abcde"]) grow(chunk, 100);
    expect(el.scrollTop).toBe(before + delta);
  });

  it.each([
    ["End", (el: HTMLElement) => fireEvent.keyDown(el, { key: "End" })],
    ["a wheel down to the end", (el: HTMLElement, set: (v: number) => void, grow: () => void) => {
      // Each step's scroll event comes after the next chunk, and the end keeps moving away.
      for (let i = 0; i < 12; i++) {
        fireEvent.wheel(el, { deltaY: 100 });
        grow();
        set(el.scrollTop + 100);
      }
    }],
    ["a scrollbar drag to the end", (el: HTMLElement, set: (v: number) => void, grow: () => void) => {
      fireEvent.pointerDown(el);
      grow();
      set(el.scrollHeight);
      fireEvent.pointerUp(window);
    }],
  ])("after a scroll up, %s follows the answer again", (_what, reach) => {
    const { el, scroll, grow } = streamingChat();
    let text = "a";
    const chunk = () => grow((text += "b"), 40);
    chunk();
    fireEvent.wheel(el, { deltaY: -500 });
    scroll.set(el.scrollTop - 500);
    chunk();
    expect(el.scrollHeight - el.clientHeight - el.scrollTop).toBeGreaterThan(500);
    reach(el, scroll.set, chunk);
    chunk();
    chunk();
    expect(el.scrollTop).toBe(el.scrollHeight - el.clientHeight);
  });

  it("a wheel that scrolls a long box inside a message leaves the view following", () => {
    const { el, grow } = streamingChat();
    grow("a", 100);
    const box = document.createElement("pre");
    box.style.overflowY = "auto";
    el.querySelector(".chat-column")!.append(box);
    Object.defineProperty(box, "scrollHeight", { configurable: true, get: () => 900 });
    Object.defineProperty(box, "clientHeight", { configurable: true, get: () => 240 });
    box.scrollTop = 300;
    fireEvent.wheel(box, { deltaY: -100 });
    grow("ab", 100);
    expect(el.scrollTop).toBe(el.scrollHeight - el.clientHeight);
    // At its top the box passes the wheel on to the view.
    box.scrollTop = 0;
    fireEvent.wheel(box, { deltaY: -100 });
    const kept = el.scrollTop;
    grow("abc", 100);
    expect(el.scrollTop).toBe(kept);
  });

  it("a scrollbar drag up unpins it even when a chunk renders before the scroll event", () => {
    const { el, scroll, grow } = streamingChat();
    grow("a", 100);
    fireEvent.pointerDown(el);
    grow("ab", 100);
    scroll.set(el.scrollTop - 400);
    fireEvent.pointerUp(window);
    const kept = el.scrollTop;
    grow("abc", 100);
    expect(el.scrollTop).toBe(kept);
  });

  it("the user's own new message scrolls to the end and follows again", () => {
    const { el, scroll, grow, ask } = streamingChat();
    grow("a", 100);
    fireEvent.wheel(el, { deltaY: -300 });
    scroll.set(el.scrollTop - 600);
    grow("done", 100);
    ask("and then?", 300);
    expect(el.scrollTop).toBe(el.scrollHeight - el.clientHeight);
    grow("the next answer", 200);
    expect(el.scrollTop).toBe(el.scrollHeight - el.clientHeight);
  });

  it("brings a newly waiting approval into view while pinned", () => {
    const reveal = vi.fn();
    Element.prototype.scrollIntoView = reveal;
    const m = answer({ steps: [{ ...step("shell", { command: "ls" }), status: "running" }] });
    const view = chat([request("go"), m], { liveRun: liveOn(m) });
    expect(reveal).not.toHaveBeenCalled();
    act(() => view.rerender(<ChatView {...view.props} thread={thread([view.props.thread!.messages[0], { ...m, steps: [step("shell", { command: "ls" })] }])} />));
    expect(reveal).toHaveBeenCalledTimes(1);
    expect(reveal.mock.contexts[0]).toBe(view.container.querySelector(".approval-box"));
  });
});
