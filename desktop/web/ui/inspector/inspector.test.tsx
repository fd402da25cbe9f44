// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, screen } from "@testing-library/react";
import type { Skill, Thread, ThreadMessage } from "../../engine/conversation";
import { answer, renderIn, request } from "../chat/chat-testing";
import { Inspector, validUntil, type InspectorProps } from "./Inspector";

afterEach(cleanup);

function thread(messages: ThreadMessage[]): Thread {
  return { id: "t", title: "x", createdAt: 0, updatedAt: 0, agentId: "auto", modelId: "m", messages };
}

function inspector(over: Partial<InspectorProps> = {}, lang: "id" | "en" = "en") {
  const props: InspectorProps = {
    tab: "tasks", onTab: vi.fn(), thread: null, model: null, me: null, skills: [], selectedSkills: [],
    onToggleSkill: vi.fn(), onRefreshSkills: vi.fn(), workspace: "", onWorkspace: vi.fn(),
    instructions: "", onInstructions: vi.fn(), onClose: vi.fn(), onChooseWorkspace: vi.fn(), onOpenSkillsFolder: vi.fn(), ...over,
  };
  const view = renderIn(lang, <Inspector {...props} />);
  return { props, ...view, show: (next: Partial<InspectorProps>) => view.rerender(<Inspector {...props} {...next} />) };
}

const rows = (root: HTMLElement) => Array.from(root.querySelectorAll(".insp-row")).map((r) => r.children[1].textContent);

describe("tasks tab", () => {
  it("lists routed answers newest first, never requests or unrouted answers", () => {
    const routed = (primary: "plan" | "agent" | "debug", creditsMilli = 0) => answer({ content: "x", route: { primary, reason: "because " + primary }, creditsMilli });
    const { container } = inspector({
      thread: thread([request("a"), routed("plan", 2500), request("b"), answer({ content: "plain" }), routed("agent"), routed("debug", 7)]),
    });
    const cards = Array.from(container.querySelectorAll(".task-card"));
    expect(cards.map((c) => c.querySelector(".task-reason")!.textContent)).toEqual(["because debug", "because agent", "because plan"]);
    expect(cards.map((c) => c.querySelector(".task-credits")?.textContent ?? null)).toEqual(["0.007 credits", null, "2.5 credits"]);
  });

  it("shows an empty box without tasks and '-' for every missing value", () => {
    const { container } = inspector();
    expect(container.querySelector(".insp-empty")?.textContent).toContain("No runs yet");
    expect(rows(container)).toEqual(["None", "-", "-", "-"]);
  });

  it("model, context, plan and balance when known", () => {
    const { container } = inspector({
      model: { id: "m", display_name: "Alpha", corvane: { context_window: 131_072 } },
      me: { plan: { name: "Pro" }, available_milli: 1_234_500 },
    });
    expect(rows(container)).toEqual(["Alpha", "131K", "Pro", expect.stringMatching(/^1[.,]?235$/)]);
  });

  it("one expanded item across tabs: a second row closes the first, a skill preview closes a row", () => {
    const runs = [
      { id: "risk", title: "Risk", focus: "", status: "done", output: "risk out" },
      { id: "steps", title: "Steps", focus: "", status: "done", output: "steps out" },
      { id: "surface", title: "Surface", focus: "", status: "queued" },
    ] as const;
    const m = answer({ content: "x", route: { primary: "plan", reason: "r" }, subagents: runs.map((r) => ({ ...r })) });
    const skills: Skill[] = [{ id: "s1", name: "Skill one", description: "", content: "body" }];
    const view = inspector({ thread: thread([request("a"), m]), skills });
    const heads = () => Array.from(view.container.querySelectorAll<HTMLButtonElement>(".task-sub-head"));
    expect(heads().map((h) => h.disabled)).toEqual([false, false, true]);
    // Saved mid-run: a queued subagent of a message that is not live shows as failed.
    expect(heads()[2].textContent).toContain("failed");
    fireEvent.click(heads()[0]);
    fireEvent.click(heads()[1]);
    expect(Array.from(view.container.querySelectorAll(".task-output")).map((o) => o.textContent)).toEqual(["steps out"]);
    view.show({ tab: "skills" });
    fireEvent.click(screen.getByText("Skill one"));
    view.show({ tab: "tasks" });
    expect(view.container.querySelector(".task-output")).toBeNull();
  });
});

describe("skills tab", () => {
  const long = "ab".repeat(600);
  const skills: Skill[] = [
    { id: "a", name: "Alpha", description: "does a", content: long },
    { id: "b", name: "Beta", description: "", content: "short" },
  ];

  it("switches, previews exactly 900 characters, and marks the ones that are on", () => {
    const { container, props } = inspector({ tab: "skills", skills, selectedSkills: ["b"] });
    const cards = Array.from(container.querySelectorAll(".skill-card"));
    expect(cards.map((c) => c.className.includes("is-on"))).toEqual([false, true]);
    expect(cards.map((c) => c.querySelector(".skill-check")!.getAttribute("title"))).toEqual(["Enable", "Disable"]);
    expect(cards[1].querySelector(".skill-desc")!.textContent).toBe("No description");
    fireEvent.click(cards[0].querySelector(".skill-check")!);
    expect(props.onToggleSkill).toHaveBeenCalledWith("a");
    fireEvent.click(screen.getByText("Alpha"));
    expect(container.querySelector(".skill-preview")!.textContent).toBe(long.slice(0, 900));
  });

  it("reload asks again; with no skills the open-folder button still asks to open it", () => {
    const { props } = inspector({ tab: "skills" });
    expect(screen.getByText("No skills yet. Open the folder to add one.")).not.toBeNull();
    fireEvent.click(screen.getByTitle("Reload"));
    expect(props.onRefreshSkills).toHaveBeenCalled();
    fireEvent.click(screen.getByTitle("Open skills folder"));
    expect(props.onOpenSkillsFolder).toHaveBeenCalledTimes(1);
  });
});

describe("context tab", () => {
  // How the folder is chosen (the host's dialog or a typed path) is the controller's: controller.test.tsx.
  it("Choose folder asks the controller for a folder", () => {
    const { props } = inspector({ tab: "context" });
    fireEvent.click(screen.getByText("Choose folder"));
    expect(props.onChooseWorkspace).toHaveBeenCalledTimes(1);
    expect(props.onWorkspace).not.toHaveBeenCalled();
  });

  it("remove shows only with a workspace; instructions report every edit; the summary counts and dates", () => {
    const view = inspector({ tab: "context", selectedSkills: ["a", "b"], me: { expires_at: "2027-03-09" } }, "id");
    expect(screen.queryByText("Hapus")).toBeNull();
    expect(view.container.querySelector(".workspace-path")!.textContent).toBe("Belum dipilih");
    fireEvent.change(view.container.querySelector("textarea")!, { target: { value: "be brief" } });
    expect(view.props.onInstructions).toHaveBeenCalledWith("be brief");
    expect(rows(view.container)).toEqual(["2 aktif", "9 Mar 2027"]);
    view.show({ workspace: "C:\\w" });
    fireEvent.click(screen.getByText("Hapus"));
    expect(view.props.onWorkspace).toHaveBeenCalledWith("");
    view.show({ me: {} });
    expect(rows(view.container)[1]).toBe("-");
  });
});

// The account's end date in a zone west of UTC and one east of it: a date without a time is a
// calendar day and shows as written; an instant shows as the local day it falls on.
describe.each([
  ["America/New_York", "Jan 4, 2026", "Jan 5, 2026"],
  ["Asia/Tokyo", "Jan 5, 2026", "Jan 6, 2026"],
])("the end date in %s", (zone, utcMidnight, lateUtcEvening) => {
  const machineZone = process.env.TZ;
  beforeEach(() => {
    process.env.TZ = zone;
  });
  afterEach(() => {
    if (machineZone === undefined) delete process.env.TZ;
    else process.env.TZ = machineZone;
  });

  it.each([
    ["2026-01-05", "Jan 5, 2026"],
    ["2026-01-05T00:00:00Z", utcMidnight],
    ["2026-01-05T23:30:00Z", lateUtcEvening],
    [Date.UTC(2026, 0, 5), utcMidnight],
    ["soon", "-"],
  ])("%j shows as %j", (value, shown) => {
    expect(validUntil(value, "en-US")).toBe(shown);
  });

  it("a date-only end shows as written in the context tab", () => {
    inspector({ tab: "context", me: { expires_at: "2026-01-05" } }, "id");
    expect(rows(document.body)[1]).toBe("5 Jan 2026");
  });
});
