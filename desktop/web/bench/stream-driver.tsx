// Streams one answer into a MarkdownView chunk by chunk and measures each
// chunk's render and commit (and, where the DOM lays out, its layout).
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { MarkdownView } from "../ui/markdown/MarkdownView";
import { resetStreamStats, streamStats } from "../ui/markdown/block-split";
import { chunkEnds, streamAnswer } from "./stream-answer";

export interface StreamFigures {
  bytes: number;
  chunks: number;
  firstTenthMs: number;
  lastTenthMs: number;
  ratio: number;
  parsedPerChunk: { mean: number; max: number };
  renderedPerChunk: { mean: number; max: number };
  totalMs: number;
  maxChunkMs: number;
}

const mean = (values: number[]) => values.reduce((a, b) => a + b, 0) / values.length;

/** `unmount` false leaves the last render in place; `answer` replaces the generated answer. */
export function runStreamBench(container: HTMLElement, bytes = 100_000, chunks = 2000, unmount = true, answer?: string): StreamFigures {
  const text = answer ?? streamAnswer(bytes);
  const ends = chunkEnds(text.length, chunks);
  const root = createRoot(container);
  const times: number[] = [];
  const parsed: number[] = [];
  const rendered: number[] = [];
  const started = performance.now();
  for (const end of ends) {
    resetStreamStats();
    const before = performance.now();
    flushSync(() => root.render(<MarkdownView content={text.slice(0, end)} />));
    void container.offsetHeight; // layout, where there is one
    times.push(performance.now() - before);
    parsed.push(streamStats.blocksParsed);
    rendered.push(streamStats.blocksRendered);
  }
  const totalMs = performance.now() - started;
  if (unmount) root.unmount();
  const tenth = Math.max(1, Math.floor(chunks / 10));
  const firstTenthMs = mean(times.slice(0, tenth));
  const lastTenthMs = mean(times.slice(-tenth));
  return {
    bytes: text.length,
    chunks,
    firstTenthMs,
    lastTenthMs,
    ratio: lastTenthMs / firstTenthMs,
    parsedPerChunk: { mean: mean(parsed), max: Math.max(...parsed) },
    renderedPerChunk: { mean: mean(rendered), max: Math.max(...rendered) },
    totalMs,
    maxChunkMs: Math.max(...times),
  };
}
