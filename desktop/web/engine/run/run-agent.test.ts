import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { startFakeService, type FakeService, type ScriptedReply } from "../../../../tests/fake-service/index.js";
import type { PermissionMode, Thread, ThreadMessage } from "../conversation";
import type { AccountSummary, ChatMessage, ModelEntry } from "../service/wire-types";
import { createServiceClient } from "../service/service-client";
import { newAssistantMessage, newThread, newUserMessage } from "./records";
import { installFakeHost, removeFakeHost } from "../testing/fake-host";
import { setCurrentLang } from "../../ui/lang/translate";
import { runAgent, type RunService } from "./run-agent";
import { newRunControl, resolveApproval, stopRun, type RunControl } from "./run-control";
import { toolProtocolPrompt } from "../tools/tool-protocol";

const small: ModelEntry = {
  id: "corvane-small",
  display_name: "Corvane Small",
  corvane: { context_window: 64000, credits_per_1m_input: 400, credits_per_1m_output: 1600, capabilities: [] },
};

let service: FakeService;
beforeAll(async () => {
  service = await startFakeService({ port: 0 });
});
afterAll(() => service.close());

interface Harness {
  threads: Thread[];
  control: RunControl;
  streaming: boolean[];
  accounts: AccountSummary[];
  done: Promise<void>;
  message(): ThreadMessage;
}

interface Start {
  prompt?: string;
  workspace?: string;
  permission?: PermissionMode;
  model?: ModelEntry;
  client?: RunService;
}

function start({ prompt = "Buat fitur login", workspace = "C:\\proj", permission = "ask", model = small, client }: Start): Harness {
  const thread = newThread("auto", model.id);
  const assistant = newAssistantMessage("auto", model.id);
  thread.messages.push(newUserMessage(prompt, "auto", model.id), assistant);
  const h = {
    threads: [thread],
    control: newRunControl(),
    streaming: [] as boolean[],
    accounts: [] as AccountSummary[],
    message: () => h.threads[0].messages[1],
  } as Harness;
  h.done = runAgent(thread, assistant.id, model.id, {
    client: client ?? createServiceClient(service.url, service.control.seedSession()),
    workspace,
    permission,
    skills: [],
    customInstructions: "",
    model,
    control: h.control,
    patchThreads: (update) => {
      h.threads = update(h.threads);
    },
    setStreaming: (on) => h.streaming.push(on),
    setBanner: () => {},
    setAccount: (account) => h.accounts.push(account),
  });
  return h;
}

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 800 && !condition(); i++) await new Promise((r) => setTimeout(r, 5));
  expect(condition()).toBe(true);
}

interface SentChat {
  stream: boolean;
  max_tokens: number;
  messages: ChatMessage[];
}

function chats(): SentChat[] {
  return service.control.log("/v1/chat/completions").map((entry) => JSON.parse(entry.body) as SentChat);
}

/** The messages after the system message and the user prompt. */
const followUps = (chat: SentChat) => chat.messages.slice(2);
const system = (chat: SentChat) => String(chat.messages[0].content);
const callBlock = (tool: string, args: Record<string, unknown>) => "```tool\n" + JSON.stringify({ tool, args }) + "\n```";
const enqueue = (...replies: ScriptedReply[]) => service.control.enqueue("chat", ...replies);

beforeEach(() => {
  service.control.reset();
  installFakeHost((name, args) => {
    if (name === "fs_read") return "isi " + String(args?.path);
    if (name === "shell_run") return { exit_code: 0, stdout: "ok", stderr: "", duration_ms: 5, truncated: false, timed_out: false };
    throw "unexpected " + name;
  });
});
afterEach(() => {
  removeFakeHost();
  setCurrentLang("id");
});

describe("service calls of a run", () => {
  test("without tools: one streamed call, its text kept as it came", async () => {
    enqueue({ content: "  Jawaban. ", usage: { prompt_tokens: 1, completion_tokens: 1, credits_milli: 40 } });
    const h = start({ workspace: "  " });
    await h.done;
    expect(chats().map((c) => c.stream)).toEqual([true]);
    // The thread goes out as received: the empty assistant message is not sent.
    expect(chats()[0].messages.map((m) => m.role)).toEqual(["system", "user"]);
    expect(h.message()).toMatchObject({ content: "  Jawaban. ", creditsMilli: 40, route: { primary: "agent" }, subagents: [] });
    expect(h.streaming).toEqual([true, false]);
    await until(() => h.accounts.length === 1);
  });

  test("tools on and answered at once: one plain call, trimmed, no stream", async () => {
    enqueue({ content: "  Langsung.  " });
    const h = start({});
    await h.done;
    expect(chats().map((c) => [c.stream, c.max_tokens])).toEqual([[false, 1400]]);
    expect(system(chats()[0])).toContain(toolProtocolPrompt);
    expect(h.message()).toMatchObject({ content: "Langsung.", creditsMilli: 25 });
    expect(h.message().steps).toBeUndefined();
  });

  test("one tool call: plain, plain, streamed, with the outcome handed on", async () => {
    const call = callBlock("fs_read", { path: "a.ts" });
    enqueue({ toolCall: { tool: "fs_read", args: { path: "a.ts" } } }, { content: "draft" }, { content: "  Final.  " });
    const h = start({});
    await h.done;
    const sent = chats();
    expect(sent.map((c) => c.stream)).toEqual([false, false, true]);
    const pair = [
      { role: "assistant", content: call },
      { role: "user", content: "Hasil alat fs_read:\nisi C:\\proj\\a.ts" },
    ];
    expect(followUps(sent[0])).toEqual([]);
    expect(followUps(sent[1])).toEqual(pair);
    expect(followUps(sent[2])).toEqual(pair);
    // The final answer carries no protocol texts.
    expect(system(sent[2])).not.toContain(toolProtocolPrompt);
    expect(h.message().steps).toMatchObject([{ tool: "fs_read", status: "done", output: "isi C:\\proj\\a.ts" }]);
    expect(h.message()).toMatchObject({ content: "Final.", creditsMilli: 75 });
  });

  test("a blank final stream falls back to the step's reply", async () => {
    enqueue({ toolCall: { tool: "fs_read", args: { path: "a" } } }, { content: " draft " }, { content: "   " });
    const h = start({});
    await h.done;
    expect(h.message().content).toBe("draft");
  });

  test("a changing tool in a read-only mode is refused without a step, and counts as a call", async () => {
    enqueue({ toolCall: { tool: "fs_write", args: { path: "a", content: "x" } } }, { content: "plain" }, { content: "Final." });
    const h = start({ prompt: "Buat rencana migrasi" });
    await h.done;
    const sent = chats();
    expect(h.message().route?.primary).toBe("plan");
    expect(system(sent[0])).toContain("Mode ini read-only");
    expect(followUps(sent[1])[1]).toEqual({
      role: "user",
      content: "Alat fs_write tidak tersedia di mode ini. Gunakan alat baca saja atau tulis jawaban final.",
    });
    expect(sent.map((c) => c.stream)).toEqual([false, false, true]);
    expect(h.message().steps).toBeUndefined();
    expect(h.message().content).toBe("Final.");
  });

  test("a denied call: the step is denied and the model told", async () => {
    enqueue({ toolCall: { tool: "shell", args: { command: "mv a b" } } }, { content: "ok" }, { content: "Final." });
    const h = start({ permission: "auto" });
    await until(() => h.message().steps?.[0]?.status === "awaiting");
    resolveApproval(h.control, h.message().steps![0].id, false);
    await h.done;
    expect(h.message().steps?.[0]).toMatchObject({ status: "denied", output: "Ditolak pengguna." });
    expect(followUps(chats()[1])[1].content).toBe(
      "Pengguna menolak alat shell. Jangan ulangi langkah itu; ajukan alternatif atau jawab final.",
    );
    expect(h.message().content).toBe("Final.");
  });

  test("eight calls in a row end with the tool-limit notice and no stream", async () => {
    enqueue(...Array.from({ length: 8 }, (_, i) => ({ toolCall: { tool: "fs_read", args: { path: "f" + i } } })));
    const h = start({});
    await h.done;
    const sent = chats();
    expect(sent.map((c) => c.stream)).toEqual(Array(8).fill(false));
    // The window keeps the last 14 follow-ups: the eighth call sees calls 1..7 minus the first.
    expect(followUps(sent[7])).toHaveLength(14);
    expect(followUps(sent[7])[1].content).toBe("Hasil alat fs_read:\nisi C:\\proj\\f0");
    expect(h.message()).toMatchObject({ content: "Batas langkah alat tercapai. Periksa langkah di atas, lalu minta saya melanjutkan dari titik itu.", creditsMilli: 200 });
    expect(h.message().steps).toHaveLength(8);
  });

  test("a long result: the step keeps 6,000 characters, the model gets 12,000", async () => {
    // fs_list is the one tool whose own text is not cut.
    installFakeHost(() => [{ name: "n".repeat(20_000), path: "p", is_dir: false, size: 1 }]);
    enqueue({ toolCall: { tool: "fs_list", args: {} } }, { content: "ok" }, { content: "Final." });
    const h = start({});
    await h.done;
    const text = "C:\\proj\\.\n[file] " + "n".repeat(20_000) + " (1 B)";
    expect(h.message().steps?.[0].output).toBe(text.slice(0, 6000));
    expect(followUps(chats()[1])[1].content).toBe("Hasil alat fs_list:\n" + text.slice(0, 12_000));
  });

  test("a failing tool becomes an error step and the model hears why", async () => {
    enqueue({ toolCall: { tool: "fs_read", args: { path: "D:\\x" } } }, { content: "ok" }, { content: "Final." });
    const h = start({});
    await h.done;
    const why = "Path di luar workspace ditolak: D:\\x";
    expect(h.message().steps?.[0]).toMatchObject({ status: "error", output: why });
    expect(followUps(chats()[1])[1].content).toBe("Alat fs_read gagal: " + why);
  });

  test.each([
    ["a vision model sees the image", ["vision"], [
      { type: "text", text: "Hasil alat screenshot:\nTangkapan layar 8x6: C:\\s.png\nGambar layar dilampirkan pada pesan ini; lihat langsung, jangan membaca file PNG-nya." },
      { type: "image_url", image_url: { url: "data:image/png;base64,AA" } },
    ]],
    ["another model is told it gets none", [], "Hasil alat screenshot:\nTangkapan layar 8x6: C:\\s.png\nModel ini tidak menerima gambar. Jangan membaca file PNG; pakai daftar jendela bila perlu."],
  ])("a screenshot: %s", async (_name, capabilities, content) => {
    installFakeHost((name) =>
      name === "screen_capture" ? { path: "C:\\s.png", width: 8, height: 6 } : { mime: "image/png", data_url: "data:image/png;base64,AA" },
    );
    enqueue({ toolCall: { tool: "screenshot", args: {} } }, { content: "ok" }, { content: "Final." });
    const h = start({ model: { ...small, corvane: { ...small.corvane, capabilities } } });
    await h.done;
    expect(followUps(chats()[1])[1].content).toEqual(content);
    expect(h.message().steps?.[0].image).toBe("data:image/png;base64,AA");
  });

  test("a workspace with blanks around it is trimmed once for every tool and the prompt", async () => {
    const host = installFakeHost((name) =>
      name === "fs_read" ? "isi" : { exit_code: 0, stdout: "", stderr: "", duration_ms: 1, truncated: false, timed_out: false },
    );
    enqueue(
      { toolCall: { tool: "fs_read", args: { path: "a.ts" } } },
      { toolCall: { tool: "shell", args: { command: "dir" } } },
      { content: "ok" },
      { content: "Final." },
    );
    const h = start({ workspace: "  C:\\proj \t", permission: "auto" });
    await h.done;
    expect(host.calls.map((call) => [call.name, call.args?.path ?? call.args?.cwd, call.args?.root])).toEqual([
      ["fs_read", "C:\\proj\\a.ts", "C:\\proj"],
      ["shell_run", "C:\\proj", undefined],
    ]);
    expect(system(chats()[0])).toContain("Workspace pengguna: C:\\proj. ");
  });

  test("a service failure is shown as the answer with the error flag", async () => {
    enqueue({ status: 402, json: { error: { message: "no credits", code: "insufficient" } } });
    const h = start({});
    await h.done;
    expect(h.message()).toMatchObject({ content: "Kredit tidak cukup. Isi ulang di dashboard Corvane.", error: true });
    expect(h.message().creditsMilli).toBeUndefined();
  });
});

describe("stop", () => {
  const stopped = "Dihentikan sebelum jawaban selesai.";

  test("while a step awaits approval: the step is denied, the next call never goes out", async () => {
    enqueue({ toolCall: { tool: "shell", args: { command: "dir" } } });
    const h = start({});
    await until(() => h.message().steps?.[0]?.status === "awaiting");
    stopRun(h.control);
    await h.done;
    expect(h.message().steps?.[0]).toMatchObject({ status: "denied", output: "Ditolak pengguna." });
    expect(h.message()).toMatchObject({ content: stopped });
    expect(h.message().creditsMilli).toBeUndefined();
    expect(chats()).toHaveLength(1);
    expect(h.control.current).toBeNull();
    expect(h.streaming).toEqual([true, false]);
  });

  test("while the eighth step awaits approval: the run ends at the tool limit, with credits", async () => {
    enqueue(
      ...Array.from({ length: 7 }, () => ({ toolCall: { tool: "fs_read", args: { path: "a" } } })),
      { toolCall: { tool: "shell", args: { command: "dir" } } },
    );
    const h = start({});
    await until(() => h.message().steps?.[7]?.status === "awaiting");
    stopRun(h.control);
    await h.done;
    expect(h.message()).toMatchObject({ content: expect.stringMatching(/^Batas langkah alat/), creditsMilli: 200 });
  });

  test.each<[string, ScriptedReply, (h: Harness) => boolean]>([
    ["during a plain call", { stall: true }, () => service.control.log("/v1/chat/completions").length === 1],
    [
      "during the stream",
      { content: "abcdef", chunks: ["abc", "def"], stall: true, stallAfter: 1 },
      (h) => h.message().content === "abc",
    ],
  ])("%s: the stopped notice replaces any text", async (_name, reply, reached) => {
    const h = start({ workspace: "" });
    enqueue(reply);
    await until(() => reached(h));
    stopRun(h.control);
    await h.done;
    expect(h.message()).toEqual(expect.objectContaining({ content: stopped }));
    expect(h.message().creditsMilli).toBeUndefined();
    expect(h.message().error).toBeUndefined();
  });

  test("a stop landing as a reply arrives still ends the run instead of waiting forever", async () => {
    const control = { current: null } as { current: RunControl | null };
    const client: RunService = {
      async complete() {
        stopRun(control.current!);
        return { content: callBlock("shell", { command: "dir" }), usage: null };
      },
      streamChat: () => Promise.reject(new Error("unused")),
      me: () => Promise.resolve({}),
    };
    const h = start({ client });
    control.current = h.control;
    await h.done;
    expect(h.message().steps?.[0].status).toBe("denied");
    expect(h.message().content).toBe(stopped);
  });
});

describe("subagents", () => {
  const review = "Tolong review modul login";

  test("run in parallel, report only the service's credits, and hand their briefs on in finishing order", async () => {
    enqueue(
      { content: "  first  ", delayMs: 300, usage: { prompt_tokens: 10, completion_tokens: 10, credits_milli: 30 } },
      { content: "second", usage: { prompt_tokens: 1000, completion_tokens: 1000, credits_milli: 0 } },
      { content: "Final.", usage: { prompt_tokens: 1000, completion_tokens: 500, credits_milli: 0 } },
    );
    const h = start({ prompt: review, workspace: "" });
    await h.done;
    const log = service.control.log("/v1/chat/completions");
    expect(log[1].start).toBeLessThan(log[0].end!);
    const sent = chats();
    expect(sent.map((c) => [c.stream, c.max_tokens])).toEqual([[false, 800], [false, 800], [true, 4096]]);
    const subs = h.message().subagents!;
    expect(subs.map((s) => s.status)).toEqual(["done", "done"]);
    const byOutput = (output: string) => subs.find((s) => s.output === output)!;
    expect(byOutput("first").creditsMilli).toBe(30);
    expect(byOutput("second").creditsMilli).toBe(0);
    expect(system(sent[2])).toContain(
      "### " + byOutput("second").title + "\nsecond\n\n### " + byOutput("first").title + "\nfirst",
    );
    // 30 from the subagents (no price fallback for them) + 1000×400 + 500×1600 per million for the answer.
    expect(h.message().creditsMilli).toBe(30 + 1200);
  });

  test("a long brief is kept cut in its row but reaches every tool-loop call whole", async () => {
    const long = "b".repeat(5000);
    enqueue({ content: long }, { content: "short", delayMs: 100 }, { toolCall: { tool: "fs_read", args: { path: "a" } } }, { content: "ok" }, { content: "Final." });
    const h = start({ prompt: review });
    await h.done;
    const row = h.message().subagents!.find((s) => s.output?.startsWith("b"))!;
    expect(row.output).toBe(long.slice(0, 4000));
    const sent = chats().slice(2);
    expect(sent.map((c) => c.stream)).toEqual([false, false, true]);
    for (const chat of sent) expect(system(chat)).toContain("### " + row.title + "\n" + long + "\n\n### ");
  });

  test("a failing subagent is marked failed and the run goes on", async () => {
    enqueue({ status: 500, json: { error: { message: "boom" } } }, { content: "ok" }, { content: "Final." });
    const h = start({ prompt: review, workspace: "" });
    await h.done;
    expect(h.message().subagents!.map((s) => s.status).sort()).toEqual(["done", "failed"]);
    expect(h.message().content).toBe("Final.");
    expect(h.message().error).toBeUndefined();
  });

  test("a stop during the subagents ends the run at once; they stay running", async () => {
    enqueue({ stall: true }, { stall: true });
    const h = start({ prompt: review, workspace: "" });
    await until(() => service.control.log("/v1/chat/completions").length === 2);
    stopRun(h.control);
    await h.done;
    expect(h.message().subagents!.map((s) => s.status)).toEqual(["running", "running"]);
    expect(h.message().content).toBe("Dihentikan sebelum jawaban selesai.");
    expect(chats()).toHaveLength(2);
  });
});
