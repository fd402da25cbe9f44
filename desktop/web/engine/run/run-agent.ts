// One request from routing to answer: subagent passes in parallel, then either
// one streamed answer or the tool loop (up to eight plain completions, one tool
// call each, with approvals) and a streamed final answer. Everything the run
// learns is written into the assistant message through the controller's
// functional thread updates.
import type {
  PermissionMode,
  Skill,
  SubagentRun,
  Thread,
  ThreadMessage,
  ToolStep,
  WorkModeId,
} from "../conversation";
import type {
  AccountSummary,
  ChatMessage,
  ChatOptions,
  ChatResult,
  ModelEntry,
} from "../service/wire-types";
import { describeError, isAbortError } from "../service/api-error";
import { routeRequest, type SubagentSpec } from "./router";
import { modeById } from "./work-modes";
import { translateCurrent } from "../../ui/lang/translate";
import { creditsFromUsage } from "../service/credits";
import { parseToolCall, toolModePrompt, toolProtocolPrompt } from "../tools/tool-protocol";
import { isMutatingTool, needsApproval } from "../approval/approval-policy";
import { newStep } from "../tools/tool-steps";
import { runTool } from "../tools/tool-runtime";
import type { ToolCall, ToolResult } from "../tools/tool-types";
import { appendStep, patchMessage, patchStep, patchSubagent } from "./records";
import { waitForApproval, type RunControl } from "./run-control";

/** A functional update of the controller's thread list. */
export type ThreadsUpdate = (threads: Thread[]) => Thread[];

/** The part of the service client a run uses. */
export interface RunService {
  complete(thread: Thread, modeId: WorkModeId, modelId: string, options: ChatOptions): Promise<ChatResult>;
  streamChat(thread: Thread, modeId: WorkModeId, modelId: string, options: ChatOptions): Promise<ChatResult>;
  me(): Promise<AccountSummary>;
}

/** What the controller hands a run. The values are read once, at the start;
 * later changes take effect with the next run. */
export interface RunSetup {
  client: RunService | null;
  /** As stored; the run trims it once, and blank means none. */
  workspace: string;
  permission: PermissionMode;
  /** The selected skills, in the order of the loaded skills list. */
  skills: Skill[];
  customInstructions: string;
  /** The selected model: the price fallback and the vision test. */
  model: ModelEntry | null;
  control: RunControl;
  /** Applies an update to the controller's latest thread list. */
  patchThreads(update: ThreadsUpdate): void;
  setStreaming(on: boolean): void;
  setBanner(text: string): void;
  setAccount(account: AccountSummary): void;
}

export const toolStepLimit = 8;
const scratchLimit = 14;
const subagentMaxTokens = 800;
const toolStepMaxTokens = 1400;
const subagentOutputLimit = 4000;
const stepOutputLimit = 6000;
const modelResultLimit = 12_000;

export const subagentFocusSuffix = ". Jawab ringkas dalam bentuk butir, maksimal 180 kata.";
const leadBriefIntro =
  "Kamu memimpin jawaban akhir. Subagent berikut sudah menyelesaikan bagiannya. Ambil temuan yang kuat, buang yang lemah, dan jawab langsung tanpa menampilkan proses internal.";
export const readOnlySentence = "Mode ini read-only: jangan memakai fs_write, fs_edit, atau shell yang mengubah data.";
export const permissionSentences: Record<PermissionMode, string> = {
  ask: "Pengguna memilih Minta izin: setiap tulis file, edit, shell, dan kontrol desktop menunggu persetujuan.",
  auto: "Pengguna memilih Setujui otomatis: alat aman berjalan langsung; hanya perintah berisiko, unduhan, dan kontrol desktop yang menunggu persetujuan.",
  full: "Pengguna memberi Akses penuh: alat berjalan tanpa konfirmasi tambahan.",
};

/** Runs one request into the assistant message `messageId` of `thread`. Never
 * rejects: every outcome is written into the message. */
export async function runAgent(thread: Thread, messageId: string, modelId: string, setup: RunSetup): Promise<void> {
  const { client, permission, skills, customInstructions, model, control } = setup;
  if (!client) return;
  // Trimmed once here, so the prompt, the file tools, their root and the shell all name one folder.
  const workspace = setup.workspace.trim();
  setup.setStreaming(true);
  setup.setBanner("");
  const abort = new AbortController();
  control.current = abort;
  const run: Run = {
    thread,
    messageId,
    modelId,
    client,
    workspace,
    permission,
    model,
    control,
    signal: abort.signal,
    shared: { workspace, skills, customInstructions, signal: abort.signal },
    patchThreads: setup.patchThreads,
    primary: "ask",
    credits: 0,
  };
  try {
    const briefs = await routeAndRunSubagents(run);
    const leadBrief = briefs.length > 0 ? leadBriefIntro + "\n\n" + briefs.join("\n\n") : "";
    const toolMode = workspace !== "" || permission === "full";
    const answer = toolMode ? await toolLoop(run, leadBrief) : await streamAnswer(run, leadBrief);
    patch(run, { content: answer, creditsMilli: run.credits });
    // The balance moved; refresh it without holding up the end of the run.
    Promise.resolve()
      .then(() => client.me())
      .then(
        (account) => setup.setAccount(account),
        () => {},
      );
  } catch (error) {
    if (isAbortError(error)) patch(run, { content: translateCurrent("app.stopEarly") });
    else patch(run, { content: describeError(error), error: true });
  } finally {
    if (control.current === abort) control.current = null;
    setup.setStreaming(false);
  }
}

interface Run {
  thread: Thread;
  messageId: string;
  modelId: string;
  client: RunService;
  workspace: string;
  permission: PermissionMode;
  model: ModelEntry | null;
  control: RunControl;
  signal: AbortSignal;
  shared: ChatOptions;
  patchThreads: (update: ThreadsUpdate) => void;
  primary: WorkModeId;
  /** Milli-credits so far; written to the message only with an answer. */
  credits: number;
}

function patch(run: Run, fields: Partial<ThreadMessage>): void {
  run.patchThreads((threads) => patchMessage(threads, run.thread.id, run.messageId, fields));
}

function patchSub(run: Run, id: string, fields: Partial<SubagentRun>): void {
  run.patchThreads((threads) => patchSubagent(threads, run.thread.id, run.messageId, id, fields));
}

function patchToolStep(run: Run, id: string, fields: Partial<ToolStep>): void {
  run.patchThreads((threads) => patchStep(threads, run.thread.id, run.messageId, id, fields));
}

// Every service call sends the thread as the run received it; a stop that
// came while no call was in flight takes effect here.
function complete(run: Run, options: ChatOptions): Promise<ChatResult> {
  run.signal.throwIfAborted();
  return run.client.complete(run.thread, run.primary, run.modelId, { ...run.shared, ...options });
}

function stream(run: Run, options: ChatOptions): Promise<ChatResult> {
  run.signal.throwIfAborted();
  return run.client.streamChat(run.thread, run.primary, run.modelId, { ...run.shared, ...options });
}

/** Routes the newest user message and runs its subagents; returns their
 * briefs in the order they finished. */
async function routeAndRunSubagents(run: Run): Promise<string[]> {
  const prompt = [...run.thread.messages].reverse().find((m) => m.role === "user");
  const decision = routeRequest(prompt?.content ?? "", prompt?.attachments ?? []);
  run.primary = decision.primary;
  patch(run, {
    route: { primary: decision.primary, reason: decision.reason },
    subagents: decision.subagents.map((s) => ({ id: s.id, title: s.title, focus: s.focus, status: "queued" })),
  });
  const briefs: string[] = [];
  // Promise.all rejects at the first abort, so a stop ends the run at once;
  // other failures are absorbed per subagent.
  await Promise.all(decision.subagents.map((spec) => runSubagent(run, spec, briefs)));
  return briefs;
}

async function runSubagent(run: Run, spec: SubagentSpec, briefs: string[]): Promise<void> {
  patchSub(run, spec.id, { status: "running" });
  try {
    const result = await complete(run, {
      extraSystem: spec.system + "\n\nFokus khusus: " + spec.focus + subagentFocusSuffix,
      maxTokens: subagentMaxTokens,
    });
    const text = result.content.trim();
    // Only the service's own figure counts for subagents; no price fallback.
    run.credits += result.usage?.creditsMilli ?? 0;
    const done: Partial<SubagentRun> = { status: "done", output: text.slice(0, subagentOutputLimit) };
    if (result.usage) done.creditsMilli = result.usage.creditsMilli;
    patchSub(run, spec.id, done);
    if (text !== "") briefs.push("### " + spec.title + "\n" + text);
  } catch (error) {
    // A subagent cut by a stop keeps "running"; the abort ends the run.
    if (isAbortError(error)) throw error;
    patchSub(run, spec.id, { status: "failed" });
  }
}

/** Without tools: one streamed answer, kept as it came. */
async function streamAnswer(run: Run, leadBrief: string): Promise<string> {
  let text = "";
  const result = await stream(run, {
    extraSystem: leadBrief || undefined,
    onDelta: (piece) => {
      text += piece;
      patch(run, { content: text });
    },
  });
  run.credits += creditsFromUsage(result.usage, run.model);
  return text;
}

function toolStepSystem(run: Run, leadBrief: string): string {
  const canEdit = modeById(run.primary).canEdit;
  return [leadBrief, toolProtocolPrompt, toolModePrompt, canEdit ? "" : readOnlySentence, permissionSentences[run.permission]]
    .filter((part) => part !== "")
    .join("\n\n");
}

async function toolLoop(run: Run, leadBrief: string): Promise<string> {
  const extraSystem = toolStepSystem(run, leadBrief);
  const canEdit = modeById(run.primary).canEdit;
  const scratch: ChatMessage[] = [];
  let calls = 0;
  for (let step = 0; step < toolStepLimit; step++) {
    const reply = await complete(run, {
      extraSystem,
      extraMessages: scratch.slice(),
      toolsEnabled: true,
      maxTokens: toolStepMaxTokens,
    });
    run.credits += creditsFromUsage(reply.usage, run.model);
    const call = parseToolCall(reply.content);
    if (!call) return calls === 0 ? reply.content.trim() : finalAnswer(run, leadBrief, scratch, reply.content);
    calls++;
    const tell = (outcome: ChatMessage["content"]) =>
      scratch.push({ role: "assistant", content: reply.content }, { role: "user", content: outcome });
    if (!canEdit && isMutatingTool(call.tool)) {
      tell("Alat " + call.tool + " tidak tersedia di mode ini. Gunakan alat baca saja atau tulis jawaban final.");
      continue;
    }
    const stepId = await admitStep(run, call);
    if (stepId === undefined) {
      tell("Pengguna menolak alat " + call.tool + ". Jangan ulangi langkah itu; ajukan alternatif atau jawab final.");
      continue;
    }
    tell(await carryOut(run, call, stepId));
    if (scratch.length > scratchLimit) scratch.splice(0, scratch.length - scratchLimit);
  }
  return translateCurrent("app.toolLimit");
}

async function finalAnswer(run: Run, leadBrief: string, scratch: ChatMessage[], reply: string): Promise<string> {
  let text = "";
  const result = await stream(run, {
    extraSystem: leadBrief || undefined,
    extraMessages: scratch.slice(),
    toolsEnabled: true,
    onDelta: (piece) => {
      text += piece;
      patch(run, { content: text });
    },
  });
  run.credits += creditsFromUsage(result.usage, run.model);
  return text.trim() || reply.trim();
}

/** Shows the step and, when it must wait, waits for Allow or Deny. Returns
 * the id of a step left "running", or undefined for a denied one. */
async function admitStep(run: Run, call: ToolCall): Promise<string | undefined> {
  const waits = needsApproval(call.tool, call.args, run.permission);
  const step = newStep(call.tool, call.args, waits ? "awaiting" : "running");
  run.patchThreads((threads) => appendStep(threads, run.thread.id, run.messageId, step));
  if (!waits) return step.id;
  // A stop that landed before this step existed found nothing to deny.
  const allow = run.signal.aborted ? false : await waitForApproval(run.control, step.id);
  if (allow) {
    patchToolStep(run, step.id, { status: "running" });
    return step.id;
  }
  patchToolStep(run, step.id, { status: "denied", output: translateCurrent("app.denied") });
  return undefined;
}

/** Runs the tool and returns what the model is told. */
async function carryOut(run: Run, call: ToolCall, stepId: string): Promise<ChatMessage["content"]> {
  let result: ToolResult;
  try {
    result = await runTool(call.tool, call.args, { workspace: run.workspace, mode: run.permission });
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    patchToolStep(run, stepId, { status: "error", output: text });
    return "Alat " + call.tool + " gagal: " + text;
  }
  const done: Partial<ToolStep> = { status: "done", output: result.text.slice(0, stepOutputLimit) };
  if (result.image !== undefined) done.image = result.image;
  patchToolStep(run, stepId, done);
  const head = "Hasil alat " + call.tool + ":\n" + result.text.slice(0, modelResultLimit);
  if (result.image === undefined) return head;
  if (run.model?.corvane?.capabilities?.includes("vision")) {
    return [
      {
        type: "text",
        text: head + "\nGambar layar dilampirkan pada pesan ini; lihat langsung, jangan membaca file PNG-nya.",
      },
      { type: "image_url", image_url: { url: result.image } },
    ];
  }
  return head + "\nModel ini tidak menerima gambar. Jangan membaca file PNG; pakai daftar jendela bila perlu.";
}
