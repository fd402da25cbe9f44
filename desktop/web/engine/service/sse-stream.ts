// Reads a chat completion streamed as server-sent events. Decoding and event
// cutting work on a running buffer, so text reaches the caller as soon as the
// event carrying it is closed.
import { abortError, ApiError } from "./api-error";
import { raceAbort } from "./abort-race";
import type { ChatResult, ChatUsage } from "./wire-types";

/** Cuts decoded text into complete events. Line ends may be CRLF, LF or a
 * lone CR; a CR that ends a chunk is held back because its LF may follow. */
export interface EventCutter {
  push(text: string): string[];
  /** End of the body: a held CR counts as a line end; what stays unclosed is dropped. */
  finish(): string[];
  /** Characters examined for event boundaries so far. */
  readonly scanned: number;
}

export function createEventCutter(): EventCutter {
  // The open event's text, kept as pieces that were already scanned: one very
  // large event arriving in small chunks must not be copied and rescanned on
  // every chunk.
  let pieces: string[] = [];
  let openEndsWithLF = false;
  let heldCR = false;
  let scanned = 0;

  function cut(chunk: string): string[] {
    const events: string[] = [];
    let from = 0;
    // A boundary split between the open event and this chunk.
    if (openEndsWithLF && chunk.startsWith("\n")) {
      const open = pieces.join("");
      events.push(open.slice(0, -1));
      pieces = [];
      openEndsWithLF = false;
      from = 1;
    }
    let boundary = chunk.indexOf("\n\n", from);
    while (boundary !== -1) {
      events.push(pieces.join("") + chunk.slice(from, boundary));
      pieces = [];
      from = boundary + 2;
      boundary = chunk.indexOf("\n\n", from);
    }
    scanned += chunk.length;
    if (from < chunk.length) {
      const rest = from === 0 ? chunk : chunk.slice(from);
      pieces.push(rest);
      openEndsWithLF = rest.endsWith("\n");
    } else if (from > 0) {
      openEndsWithLF = false;
    }
    return events;
  }

  return {
    push(text) {
      let chunk = heldCR ? "\r" + text : text;
      heldCR = chunk.endsWith("\r");
      if (heldCR) chunk = chunk.slice(0, -1);
      return cut(chunk.replace(/\r\n?/g, "\n"));
    },
    finish() {
      const events = heldCR ? cut("\n") : [];
      heldCR = false;
      pieces = [];
      openEndsWithLF = false;
      return events;
    },
    get scanned() {
      return scanned;
    },
  };
}

export function usageFrom(value: unknown): ChatUsage {
  const usage = (value ?? {}) as Record<string, unknown>;
  const count = (field: unknown) => (typeof field === "number" && Number.isFinite(field) ? field : 0);
  return {
    inputTokens: count(usage.prompt_tokens),
    outputTokens: count(usage.completion_tokens),
    creditsMilli: count(usage.credits_milli),
  };
}

export function errorMessageOf(payload: unknown): string | undefined {
  if (!payload || typeof payload !== "object") return undefined;
  const error = (payload as { error?: unknown }).error;
  if (!error || typeof error !== "object") return undefined;
  const message = (error as { message?: unknown }).message;
  return typeof message === "string" && message !== "" ? message : undefined;
}

/** Folds the "data:" payloads of one event into the answer so far. */
export function applyEvent(event: string, state: ChatResult, onDelta: (piece: string) => void): void {
  for (const line of event.split("\n")) {
    if (!line.startsWith("data:")) continue;
    const data = line.slice(5).trim();
    if (data === "" || data === "[DONE]") continue;
    let payload: unknown;
    try {
      payload = JSON.parse(data);
    } catch {
      continue;
    }
    const failure = errorMessageOf(payload);
    if (failure !== undefined) throw new ApiError(502, failure, "error");
    if (!payload || typeof payload !== "object") continue;
    const record = payload as { choices?: unknown; usage?: unknown };
    const first = Array.isArray(record.choices) ? record.choices[0] : undefined;
    const piece = first?.delta?.content;
    if (typeof piece === "string" && piece !== "") {
      state.content += piece;
      onDelta(piece);
    }
    if (record.usage && typeof record.usage === "object") state.usage = usageFrom(record.usage);
  }
}

export async function readChatStream(
  body: ReadableStream<Uint8Array>,
  onDelta: (piece: string) => void,
  signal?: AbortSignal,
): Promise<ChatResult> {
  const state: ChatResult = { content: "", usage: null };
  const decoder = new TextDecoder("utf-8");
  const cutter = createEventCutter();
  const reader = body.getReader();
  try {
    for (;;) {
      if (signal?.aborted) throw abortError();
      const { done, value } = await raceAbort(reader.read(), signal);
      if (done) break;
      for (const event of cutter.push(decoder.decode(value, { stream: true }))) applyEvent(event, state, onDelta);
    }
    for (const event of cutter.push(decoder.decode())) applyEvent(event, state, onDelta);
    for (const event of cutter.finish()) applyEvent(event, state, onDelta);
    return state;
  } catch (error) {
    // Frees the connection; a stalled or failed body is of no further use.
    reader.cancel().catch(() => {});
    throw error;
  }
}
