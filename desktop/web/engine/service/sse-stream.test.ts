import { describe, expect, test } from "vitest";
import { createEventCutter, readChatStream } from "./sse-stream";
import { ApiError } from "./api-error";

const encoder = new TextEncoder();

function streamOf(chunks: (string | Uint8Array)[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(typeof chunk === "string" ? encoder.encode(chunk) : chunk);
      controller.close();
    },
  });
}

const delta = (content: string) => JSON.stringify({ choices: [{ delta: { content } }], usage: null });
const usage = (credits: number) => JSON.stringify({ choices: [], usage: { prompt_tokens: 3, completion_tokens: 4, credits_milli: credits } });
const euroBytes = encoder.encode(`data: ${delta("5 €")}\n\n`);
const splitAt = euroBytes.length - 5; // inside the three bytes of "€"

describe("readChatStream", () => {
  test.each<[string, (string | Uint8Array)[], string, number | null]>([
    ["LF framing, [DONE], events after it still read", [`data: ${delta("Ha")}\n\ndata: [DONE]\n\ndata: ${delta("lo")}\n\n`], "Halo", null],
    ["CRLF framing", [`data: ${delta("Ha")}\r\n\r\ndata: ${delta("lo")}\r\n\r\ndata: ${usage(9)}\r\n\r\ndata: [DONE]\r\n\r\n`], "Halo", 9],
    ["lone CR framing", [`data: ${delta("Ha")}\r\rdata: ${delta("lo")}\r\r`], "Halo", null],
    ["CRLF split between chunks", [`data: ${delta("Ha")}\r`, `\n\r`, `\ndata: ${delta("lo")}\r\n\r\n`], "Halo", null],
    ["usage null on deltas, last usage wins", [`data: ${usage(1)}\n\ndata: ${delta("x")}\n\ndata: ${usage(2)}\n\n`], "x", 2],
    ["a character split across chunks", [euroBytes.slice(0, splitAt), euroBytes.slice(splitAt)], "5 €", null],
    ["event split across chunks", [`data: ${delta("a")}`, "\n", "\n"], "a", null],
    ["broken JSON line, then a good line in the same event", [`data: {oops\ndata: ${delta("ok")}\n\n`], "ok", null],
    ["ignored lines: comments, event names, leading blanks", [`: ping\nevent: x\n data: ${delta("no")}\ndata:${delta("yes")}\n\n`], "yes", null],
    ["unterminated last event is dropped with its usage", [`data: ${delta("kept")}\n\ndata: ${delta("lost")}\ndata: ${usage(5)}`], "kept", null],
    ["empty body", [], "", null],
  ])("%s", async (_name, chunks, content, credits) => {
    const pieces: string[] = [];
    const result = await readChatStream(streamOf(chunks), (piece) => pieces.push(piece));
    expect(result.content).toBe(content);
    expect(pieces.join("")).toBe(content);
    expect(result.usage?.creditsMilli ?? null).toBe(credits);
  });

  test("an error payload stops reading; earlier pieces stay reported, its own content is not added", async () => {
    const pieces: string[] = [];
    const failing = JSON.stringify({ error: { message: "Upstream gagal", code: "x" }, choices: [{ delta: { content: "no" } }] });
    const read = readChatStream(
      streamOf([`data: ${delta("Ha")}\r\n\r\ndata: ${failing}\r\n\r\ndata: ${delta("lo")}\r\n\r\n`]),
      (piece) => pieces.push(piece),
    );
    await expect(read).rejects.toEqual(new ApiError(502, "Upstream gagal", "error"));
    await expect(read).rejects.toMatchObject({ status: 502, code: "error" });
    expect(pieces).toEqual(["Ha"]);
  });

  test("usage fields left out, zero or null count as 0", async () => {
    const result = await readChatStream(streamOf([`data: {"usage":{"prompt_tokens":null,"credits_milli":7}}\n\n`]), () => {});
    expect(result.usage).toEqual({ inputTokens: 0, outputTokens: 0, creditsMilli: 7 });
  });

  test("an abort while the body stalls rejects with AbortError", async () => {
    const controller = new AbortController();
    const stalled = new ReadableStream<Uint8Array>({
      start(c) {
        c.enqueue(encoder.encode(`data: ${delta("a")}\n\n`));
      },
    });
    const pieces: string[] = [];
    const read = readChatStream(stalled, (piece) => {
      pieces.push(piece);
      controller.abort();
    }, controller.signal);
    await expect(read).rejects.toMatchObject({ name: "AbortError" });
    expect(pieces).toEqual(["a"]);
  });
});

describe("event cutter", () => {
  const text = "data: a\n\n\ndata: b\r\n\r\n: x\rdata: c\r\r\n\ndata: d\n\n";
  const whole = () => {
    const cutter = createEventCutter();
    return [...cutter.push(text), ...cutter.finish()];
  };

  test("any cut into two or three chunks gives the events of the whole text", () => {
    const expected = whole();
    expect(expected).toEqual(["data: a", "\ndata: b", ": x\ndata: c", "\ndata: d"]);
    for (let i = 0; i <= text.length; i++) {
      for (let j = i; j <= text.length; j++) {
        const cutter = createEventCutter();
        const events = [
          ...cutter.push(text.slice(0, i)),
          ...cutter.push(text.slice(i, j)),
          ...cutter.push(text.slice(j)),
          ...cutter.finish(),
        ];
        expect(events, `cut at ${i} and ${j}`).toEqual(expected);
      }
    }
  });

  test("one very large event in small chunks is scanned once", () => {
    const cutter = createEventCutter();
    const payload = "data: " + "x".repeat(2 * 1024 * 1024);
    const events: string[] = [];
    for (let at = 0; at < payload.length; at += 1024) events.push(...cutter.push(payload.slice(at, at + 1024)));
    events.push(...cutter.push("\n\n"));
    expect(events).toEqual([payload]);
    expect(cutter.scanned).toBe(payload.length + 2);
  });
});
