// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, screen } from "@testing-library/react";
import type { Thread, ThreadMessage } from "../../engine/conversation";
import type { ModelEntry } from "../../engine/service/wire-types";
import { ChatView, type ChatViewProps } from "./ChatView";
import { clockTime } from "./chat-values";
import { answer, renderIn, request } from "./chat-testing";

afterEach(cleanup);

const model: ModelEntry = { id: "m", display_name: "Corvane Pro", corvane: { context_window: 128_500, capabilities: ["vision"] } };

function thread(messages: ThreadMessage[]): Thread {
  return { id: "t", title: "x", createdAt: 0, updatedAt: 0, agentId: "auto", modelId: "m", messages };
}

function chat(over: Partial<ChatViewProps> = {}, lang: "id" | "en" = "en") {
  const props: ChatViewProps = {
    thread: null, model, userName: "Dewi Lestari", theme: "dark", streaming: false,
    onPrompt: vi.fn(), onRegenerate: vi.fn(), onDecide: vi.fn(), ...over,
  };
  return { props, ...renderIn(lang, <ChatView {...props} />) };
}

describe("welcome view", () => {
  it.each([
    [null, "Dewi Lestari", "What are we building, Dewi?"],
    [thread([]), "dewi@example.com", "What are we building, dewi@example.com?"],
    [null, "", "What are we building, you?"],
  ])("greets %#", (t, userName, greeting) => {
    const { container } = chat({ thread: t, userName });
    expect(container.querySelector(".chat-scroll.welcome-scroll")).not.toBeNull();
    expect(screen.getByRole("heading").textContent).toBe(greeting);
  });

  it("a prompt card sends its prompt in the interface language", () => {
    const { props } = chat({}, "id");
    fireEvent.click(screen.getByText("Petakan codebase"));
    expect(props.onPrompt).toHaveBeenCalledWith("Jelaskan arsitektur proyek ini, modul utama, dan alur data antar modulnya.");
  });

  it.each([
    [model, "Corvane Pro · 129K context"],
    [{ id: "m", display_name: "Bare" }, "Bare"],
    [null, "No model available"],
  ])("foot for %j", (m, foot) => {
    const { container } = chat({ model: m as ModelEntry | null });
    expect(container.querySelector(".welcome-foot")?.textContent).toBe(foot);
  });
});

function one(message: ThreadMessage, over: Partial<ChatViewProps> = {}, lang: "id" | "en" = "en") {
  return chat({ thread: thread([request("hi"), message]), ...over }, lang);
}

describe("answer states", () => {
  it.each([
    ["before the first chunk", answer(), true, ".typing", null],
    ["while only subagents run", answer({ subagents: [{ id: "risk", title: "Risk", focus: "f", status: "running" }] }), true, ".typing", null],
    ["while a tool runs", answer({ steps: [{ id: "s", tool: "shell", label: "ls", args: {}, status: "running" }] }), true, ".typing", null],
    ["streaming text", answer({ content: "Hello" }), true, ".stream-cursor", null],
    ["ended empty", answer(), false, ".error-text", "No answer."],
    ["failed empty", answer({ error: true }), false, ".error-text", "Failed to get an answer."],
    ["failed with text", answer({ content: "Partial", error: true }), false, ".stream-cursor", null],
  ])("%s", (_name, message, streaming, selector, text) => {
    const { container } = one(message, { streaming });
    const found = container.querySelector(".message.assistant .message-body " + selector);
    expect(found).not.toBeNull();
    if (text) expect(found!.textContent).toBe(text);
    expect(container.querySelector(".message-actions") !== null).toBe(!streaming && message.content !== "");
  });

  it("an error answer offers Copy but not Regenerate, and is coloured as an error", () => {
    const { container } = one(answer({ content: "Partial", error: true }));
    expect(container.querySelector(".message.assistant.is-error")).not.toBeNull();
    expect(screen.queryByText("Copy")).not.toBeNull();
    expect(screen.queryByText("Regenerate")).toBeNull();
  });

  it("Regenerate only on the last finished answer", () => {
    const first = answer({ content: "one" });
    const second = answer({ content: "two" });
    const { props } = chat({ thread: thread([request("a"), first, request("b"), second]) });
    const buttons = screen.getAllByText("Regenerate");
    expect(buttons).toHaveLength(1);
    expect(buttons[0].closest("[data-message]")?.getAttribute("data-message")).toBe(second.id);
    fireEvent.click(buttons[0]);
    expect(props.onRegenerate).toHaveBeenCalled();
  });

  it.each([
    [1234, "id", "1,234 kredit"],
    [1234, "en", "1.234 credits"],
    [5, "id", "0,005 kredit"],
    [5, "en", "0.005 credits"],
    [0, "en", null],
    [undefined, "en", null],
    [Number.NaN, "en", null],
  ] as const)("credits %s in %s", (creditsMilli, lang, chip) => {
    const { container } = one(answer({ content: "x", creditsMilli }), {}, lang);
    expect(container.querySelector(".credits-chip")?.textContent ?? null).toBe(chip);
  });

  it("head: route chip with the mode's name and reason, 24-hour time", () => {
    const { container } = one(answer({ content: "x", route: { primary: "agent", reason: "edits files" } }));
    const chip = container.querySelector(".route-chip")!;
    expect(chip.textContent).toBe("Auto · Agent");
    expect(chip.getAttribute("title")).toBe("edits files");
    expect(container.querySelector(".message-time")?.textContent).toBe("09:05");
    expect(clockTime(new Date(2026, 0, 1, 23, 7).getTime())).toBe("23:07");
  });

  it("user messages show attachment chips and keep line breaks, with no head", () => {
    const { container } = chat({
      thread: thread([request("line one\nline two", { attachments: [{ kind: "image", id: "i", name: "shot.png", path: "shot.png", mime: "image/png", dataUrl: "data:image/png;base64,AA" }] })]),
    });
    expect(container.querySelector(".user-bubble .msg-attach")?.textContent).toBe("shot.png");
    expect(container.querySelector(".user-text")?.textContent).toBe("line one\nline two");
    expect(container.querySelector(".message-head")).toBeNull();
  });
});

describe("run trace", () => {
  const run = (status: string, output?: string) => ({ id: status + (output ?? ""), title: "T-" + status, focus: "f", status, output }) as never;
  it.each([
    [[run("done"), run("failed"), run("queued")], "1 done · 1 failed"],
    [[run("done"), run("failed"), run("running")], "running subagents"],
    [[run("done"), run("queued")], "1/2 subagents done"],
  ])("count %#", (subagents, count) => {
    const m = answer({ content: "x", subagents });
    const { container } = one(m, { liveRun: { messageId: m.id, workspace: "", permission: "ask" }, streaming: true });
    expect(container.querySelector(".run-count")?.textContent).toBe(count);
  });

  it("rows: one open at a time; a queued row without output cannot open; a running one can", () => {
    const m = answer({ content: "x", subagents: [run("done", "out A"), run("done", "out B"), run("queued"), run("running")] });
    const { container } = one(m, { liveRun: { messageId: m.id, workspace: "", permission: "ask" }, streaming: true });
    const heads = Array.from(container.querySelectorAll<HTMLButtonElement>(".run-row-head"));
    expect(heads.map((h) => h.disabled)).toEqual([false, false, true, false]);
    fireEvent.click(heads[0]);
    expect(container.querySelector(".run-output")?.textContent).toBe("out A");
    fireEvent.click(heads[1]);
    expect(Array.from(container.querySelectorAll(".run-output")).map((o) => o.textContent)).toEqual(["out B"]);
    fireEvent.click(heads[1]);
    expect(container.querySelector(".run-output")).toBeNull();
  });
});

describe("rendering while an answer streams", () => {
  it("re-renders only the growing message, even with new callbacks on every render", async () => {
    const { streamStats, resetStreamStats } = await import("../markdown/block-split");
    const finished = [request("a"), answer({ content: "# Old\n\nfinished answer\n\n- one\n- two" }), request("b")];
    const growing = answer({ content: "Start" });
    const view = chat({ thread: thread([...finished, growing]), streaming: true });
    for (const content of ["Start of", "Start of the", "Start of the answer"]) {
      resetStreamStats();
      view.rerender(
        <ChatView {...view.props} onRegenerate={() => {}} onDecide={() => {}} streaming thread={thread([...finished, { ...growing, content }])} />,
      );
      expect(streamStats.blocksRendered).toBe(1);
      expect(streamStats.messagesRendered).toBe(1);
    }
  });
});
