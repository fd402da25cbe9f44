import { afterEach, describe, expect, test, vi } from "vitest";
import {
  appendStep,
  newAssistantMessage,
  newThread,
  newUserMessage,
  patchMessage,
  patchStep,
  patchSubagent,
} from "./records";
import { setCurrentLang } from "../../ui/lang/translate";
import type { Thread, ToolStep } from "../conversation";

afterEach(() => {
  setCurrentLang("id");
  vi.useRealTimers();
});

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("constructors", () => {
  test("make records with fresh ids, one timestamp and only their own fields", () => {
    vi.useFakeTimers({ now: 1_000, toFake: ["Date"] });
    setCurrentLang("en");
    const thread = newThread("auto", "m1");
    expect(thread).toEqual({ id: expect.stringMatching(uuid), title: "New chat", createdAt: 1_000, updatedAt: 1_000, agentId: "auto", modelId: "m1", messages: [] });
    expect(Object.keys(thread)).toEqual(["id", "title", "createdAt", "updatedAt", "agentId", "modelId", "messages"]);
    setCurrentLang("id");
    expect(newThread("auto", "m1").title).toBe("Percakapan baru");
    expect(newUserMessage("Halo", "auto", "m1")).toMatchObject({ role: "user", content: "Halo", attachments: [] });
    const reply = newAssistantMessage("auto", "m1");
    expect(Object.keys(reply)).toEqual(["id", "role", "content", "createdAt", "agentId", "modelId"]);
    expect(reply.id).not.toBe(newAssistantMessage("auto", "m1").id);
  });
});

describe("patches", () => {
  function fixture(): Thread[] {
    const thread = newThread("auto", "m");
    const reply = newAssistantMessage("auto", "m");
    reply.subagents = [
      { id: "steps", title: "S", focus: "F", status: "queued" },
      { id: "risk", title: "R", focus: "F", status: "queued" },
    ];
    thread.messages.push(newUserMessage("q", "auto", "m"), reply);
    thread.updatedAt = 5;
    return [thread];
  }
  const step: ToolStep = { id: "s1", tool: "shell", label: "Menjalankan perintah", args: {}, status: "running" };

  test("message patches move updatedAt; step and subagent changes do not", () => {
    const threads = fixture();
    const [thread] = threads;
    const replyId = thread.messages[1].id;

    const withStep = appendStep(threads, thread.id, replyId, step);
    const done = patchStep(withStep, thread.id, replyId, "s1", { status: "done", output: "ok" });
    expect(done[0].messages[1].steps).toEqual([{ ...step, status: "done", output: "ok" }]);
    expect(done[0].updatedAt).toBe(5);
    expect(withStep[0].messages[1].steps).toEqual([step]);

    const queued = patchSubagent(done, thread.id, replyId, "risk", { status: "running" });
    expect(queued[0].messages[1].subagents!.map((s) => s.status)).toEqual(["queued", "running"]);
    expect(queued[0].updatedAt).toBe(5);

    const written = patchMessage(queued, thread.id, replyId, { content: "Jawaban" });
    expect(written[0].messages[1].content).toBe("Jawaban");
    expect(written[0].updatedAt).toBeGreaterThan(5);
    expect(thread.messages[1].content).toBe("");
  });

  test("parallel subagent patches applied in turn keep each other's fields", () => {
    const threads = fixture();
    const [thread] = threads;
    const replyId = thread.messages[1].id;
    let list = patchSubagent(threads, thread.id, replyId, "steps", { status: "done", output: "A" });
    list = patchSubagent(list, thread.id, replyId, "risk", { status: "failed" });
    expect(list[0].messages[1].subagents).toMatchObject([
      { id: "steps", status: "done", output: "A" },
      { id: "risk", status: "failed" },
    ]);
  });

  test.each([
    ["thread", (t: Thread[], _id: string, msg: string) => patchMessage(t, "gone", msg, { content: "x" })],
    ["message", (t: Thread[], id: string) => patchMessage(t, id, "gone", { content: "x" })],
    ["step", (t: Thread[], id: string, msg: string) => patchStep(t, id, msg, "gone", { status: "done" })],
    ["subagent", (t: Thread[], id: string, msg: string) => patchSubagent(t, id, msg, "gone", { status: "done" })],
  ])("a patch for a %s that no longer exists changes nothing", (_name, patch) => {
    const threads = fixture();
    expect(patch(threads, threads[0].id, threads[0].messages[1].id)).toBe(threads);
  });
});
