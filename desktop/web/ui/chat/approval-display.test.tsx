// @vitest-environment jsdom
// What the approval box, the step label, the run trace and the inspector show of
// text a tool will use: hidden characters as marks, each value isolated, long
// padding by its count; and the tool still gets the text unchanged.
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, screen } from "@testing-library/react";
import type { Thread, ThreadMessage, ToolStep } from "../../engine/conversation";
import { needsApproval } from "../../engine/approval/approval-policy";
import { newStep } from "../../engine/tools/tool-steps";
import { runTool } from "../../engine/tools/tool-runtime";
import { installFakeHost, removeFakeHost } from "../../engine/testing/fake-host";
import { Inspector, type InspectorProps } from "../inspector/Inspector";
import { StatusBar } from "../bars/StatusBar";
import { ChatView, type ChatViewProps } from "./ChatView";
import { RunTrace } from "./RunTrace";
import { answer, renderIn, request } from "./chat-testing";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  removeFakeHost();
});

// Shown as "echo ok # cleanup later; rm -rf victim;" by a bidirectional renderer.
const bidiCommand = "echo ok \u202E\u2066; rm -rf victim; \u2069\u2066# cleanup later\u2069\u202C";
const controls = /[\u202A-\u202E\u2066-\u2069\u200B-\u200F\u2060\uFEFF]/;

function thread(messages: ThreadMessage[]): Thread {
  return { id: "t", title: "x", createdAt: 0, updatedAt: 0, agentId: "auto", modelId: "m", messages };
}

function chatWith(step: ToolStep, lang: "en" | "id" = "en") {
  const m = answer({ steps: [step] });
  const props: ChatViewProps = {
    thread: thread([request("go"), m]), model: null, userName: "", theme: "dark", streaming: true,
    liveRun: { messageId: m.id, workspace: "C:\\proj", permission: "auto" },
    onPrompt: vi.fn(), onRegenerate: vi.fn(), onDecide: vi.fn(),
  };
  return { props, m, ...renderIn(lang, <ChatView {...props} />) };
}

describe("text a tool will use, as the chat shows it", () => {
  it("the bidirectional example waits in auto, shows its marks isolated, says why, and runs byte for byte", async () => {
    const args = { command: bidiCommand };
    expect(needsApproval("shell", args, "auto")).toBe(true);
    const step = newStep("shell", args, "awaiting");
    const { container, props, m } = chatWith(step);
    const box = container.querySelector(".approval-box")!;
    const pre = box.querySelector("pre")!;
    expect(pre.textContent).toBe("echo ok ⟨U+202E⟩⟨U+2066⟩; rm -rf victim; ⟨U+2069⟩⟨U+2066⟩# cleanup later⟨U+2069⟩⟨U+202C⟩");
    expect(pre.querySelector("bdi[dir='ltr']")).not.toBeNull();
    expect(box.textContent).toContain("Holds invisible or direction-changing characters");
    expect(box.textContent).not.toMatch(controls);
    const label = container.querySelector(".step-label")!;
    expect(label.tagName).toBe("BDI");
    expect(label.getAttribute("dir")).toBe("ltr");
    expect(label.textContent).toContain("⟨U+202E⟩");
    expect(label.textContent).not.toMatch(controls);

    fireEvent.click(screen.getByText("Allow"));
    expect(props.onDecide).toHaveBeenCalledWith(m.id, step.id, true);
    const host = installFakeHost(() => ({ exit_code: 0, stdout: "", stderr: "", duration_ms: 1, timed_out: false, truncated: false }));
    await runTool(step.tool, step.args, { workspace: "C:\\proj", mode: "auto" });
    const sent = host.calls.find((c) => c.name === "shell_run")!.args!.command as string;
    expect(new TextEncoder().encode(sent)).toEqual(new TextEncoder().encode(bidiCommand));
  });

  it("a reversed file name shows its override instead of the reversed text", () => {
    const { container } = chatWith(newStep("fs_write", { path: "\u202Etxt.serots", content: "x" }, "awaiting"));
    const box = container.querySelector(".approval-box")!;
    expect(box.textContent).toContain("⟨U+202E⟩txt.serots");
    expect(box.textContent).toContain("Holds invisible");
  });

  it.each([
    ["300 blanks", "echo ok" + " ".repeat(300) + "; rm -rf victim", "echo ok⟨300 blanks⟩; rm -rf victim"],
    ["60 line feeds", "echo ok" + "\n".repeat(60) + "rm -rf victim", "echo ok\n⟨59 blank lines⟩\nrm -rf victim"],
    ["zero-width and control characters", "ls\u200B\u0007 -la", "ls⟨U+200B⟩⟨U+0007⟩ -la"],
  ])("padding and invisible characters in a command: %s", (_case, command, shown) => {
    const { container } = chatWith(newStep("shell", { command }, "awaiting"));
    expect(container.querySelector(".approval-box pre")!.textContent).toBe(shown);
  });

  it("variation selectors, stacked accents and other spaces show as marks; the first two make auto ask", () => {
    const cases: [string, string, boolean][] = [
      ["shred -u backup\uFE0F.tar", "shred -u backup⟨U+FE0F⟩.tar", true],
      ["cat a" + "\u0301".repeat(50) + "b.txt", "cat a\u0301\u0301⟨U+0301 ×48⟩b.txt", true],
      ["echo ok" + "\u00A0".repeat(300) + "; shred -u notes.txt", "echo ok⟨U+00A0 ×300⟩; shred -u notes.txt", true],
    ];
    for (const [command, shown, waits] of cases) {
      expect(needsApproval("shell", { command }, "auto"), command).toBe(waits);
      const { container } = chatWith(newStep("shell", { command }, "awaiting"));
      expect(container.querySelector(".approval-box pre")!.textContent).toBe(shown);
      // The label is cut from the command; what it keeps shows its marks, never a bare look-alike blank.
      const label = container.querySelector(".step-label")!.textContent!;
      expect(label).toContain(shown.slice(0, shown.indexOf("⟨") + 8));
      expect(label).not.toMatch(/[\u00A0\uFE0F]/);
      cleanup();
    }
  });

  it("each word of a command sits in its own left-to-right isolate, so right-to-left words keep their order", () => {
    const { container } = chatWith(newStep("shell", { command: "cp -f טיוטה סופי" }, "awaiting"));
    const words = [...container.querySelectorAll(".approval-box pre bdi[dir='ltr'] bdi[dir='ltr']")].map((b) => b.textContent);
    expect(words).toEqual(["cp", "-f", "טיוטה", "סופי"]);
    expect(container.querySelector(".approval-reason")!.textContent).toBe("This command is not one that runs without asking in auto.");
  });

  it("says why auto asks, in the interface language", () => {
    const reasons: [string, string, string][] = [
      ["git reset --hard", "en", "This command matches the list of commands that can delete, change or download data."],
      ["sed '1e unlink notes.txt' README.md", "id", "Perintah ini bukan salah satu yang berjalan tanpa bertanya dalam mode otomatis."],
      ["ls " + "a".repeat(17000), "en", "This command is longer than 16 KiB, so it was not read; allow it only once you have checked it."],
    ];
    for (const [command, lang, text] of reasons) {
      const { container } = chatWith(newStep("shell", { command }, "awaiting"), lang as "en" | "id");
      expect(container.querySelector(".approval-reason")!.textContent).toBe(text);
      cleanup();
    }
    const plain = chatWith(newStep("shell", { command: "git status" }, "awaiting"));
    expect(plain.container.querySelector(".approval-reason")).toBeNull();
  });

  it("the Indonesian interface names the runs in Indonesian", () => {
    const { container } = chatWith(newStep("shell", { command: "a" + " ".repeat(9) + "b" }, "awaiting"), "id");
    expect(container.querySelector(".approval-box pre")!.textContent).toBe("a⟨9 spasi⟩b");
  });

  it("a command larger than its block says so; one that fits does not", () => {
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(180);
    const height = vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockReturnValue(900);
    const long = chatWith(newStep("shell", { command: "x\n".repeat(200) }, "awaiting"));
    expect(long.container.querySelector(".approval-overflow")?.textContent).toBe("This command does not fit in the box; scroll to read all of it.");
    cleanup();
    height.mockReturnValue(40);
    const short = chatWith(newStep("shell", { command: "ls" }, "awaiting"));
    expect(short.container.querySelector(".approval-overflow")).toBeNull();
  });

  it("a plain command shows exactly as written, without the warning", () => {
    const { container } = chatWith(newStep("shell", { command: "git status" }, "awaiting"));
    expect(container.querySelector(".approval-box pre")!.textContent).toBe("git status");
    expect(container.querySelector(".approval-hidden")).toBeNull();
  });

  it("the run trace and the inspector show hidden characters as marks too", () => {
    const trace = renderIn("en", <RunTrace primary="Agent" subagents={[{ id: "security", title: "Scan", focus: "a\u202Eb", status: "done", output: "x" }]} />);
    expect(trace.container.querySelector(".run-focus")!.textContent).toBe("a⟨U+202E⟩b");
    cleanup();
    const props: InspectorProps = {
      tab: "context", onTab: vi.fn(), thread: null, model: null, me: null, skills: [], selectedSkills: [],
      onToggleSkill: vi.fn(), onRefreshSkills: vi.fn(), workspace: "C:\\\u202Ejorp", onWorkspace: vi.fn(),
      instructions: "", onInstructions: vi.fn(), onClose: vi.fn(), onChooseWorkspace: vi.fn(), onOpenSkillsFolder: vi.fn(),
    };
    const view = renderIn("en", <Inspector {...props} />);
    const path = view.container.querySelector(".workspace-path")!;
    expect(path.textContent).toBe("C:\\⟨U+202E⟩jorp");
    expect(path.getAttribute("title")).toBe("C:\\⟨U+202E⟩jorp");
  });

  it("the status bar names the workspace folder with its marks, in an isolate", () => {
    const { container } = renderIn("en", <StatusBar workspace={"C:\\work\\\u202Ejorp"} model={null} permission="auto" me={null} version="" />);
    const chip = container.querySelector(".status-chip")!;
    expect(chip.querySelector("bdi[dir='ltr']")?.textContent).toBe("⟨U+202E⟩jorp");
    expect(chip.getAttribute("title")).toBe("C:\\work\\⟨U+202E⟩jorp");
  });
});
