// Streams one answer into a MarkdownView chunk by chunk, as the app receives it: each chunk
// in its own task after the previous frame was drawn. Measures each chunk's render, commit
// and layout, and the frames in between (a chunk's cost the user sees as a late frame), and
// the tasks in which the view renders the rest of a burst of finished blocks.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { MarkdownView } from "../ui/markdown/MarkdownView";
import { resetStreamStats, streamStats } from "../ui/markdown/block-split";
import { pacing } from "../ui/markdown/render-pace";
import { chunkEnds, streamAnswer } from "./stream-answer";

export interface StreamFigures {
  bytes: number;
  chunks: number;
  firstTenthMs: number;
  lastTenthMs: number;
  ratio: number;
  parsedPerChunk: { mean: number; max: number };
  renderedPerChunk: { mean: number; max: number };
  /** Frame to frame, over the whole stream. */
  frameMs: { p50: number; p95: number; max: number };
  /** Chunks whose own work took 50 ms or more. */
  longChunks: number;
  totalMs: number;
  maxChunkMs: number;
  /** Where in the answer the slowest chunk ended (0 to 1). */
  maxChunkAt: number;
  /** Of the time per chunk, render and commit (the rest is layout), over the first and the last tenth. */
  renderFirstTenthMs: number;
  renderLastTenthMs: number;
  /** The slowest chunk's render and commit. */
  maxRenderMs: number;
  /** Tasks that rendered the rest of a burst after its chunk, and the slowest of them (with layout). */
  pacedTasks: number;
  maxPacedMs: number;
}

const mean = (values: number[]) => values.reduce((a, b) => a + b, 0) / values.length;
const quantile = (values: number[], q: number) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
};
const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

/** `unmount` false leaves the last render in place; `answer` replaces the generated answer. */
export async function runStreamBench(
  container: HTMLElement,
  bytes = 100_000,
  chunks = 2000,
  unmount = true,
  answer?: string,
): Promise<StreamFigures> {
  const text = answer ?? streamAnswer(bytes);
  const ends = chunkEnds(text.length, chunks);
  const root = createRoot(container);
  const times: number[] = [];
  const renderTimes: number[] = [];
  const parsed: number[] = [];
  const rendered: number[] = [];
  const frames: number[] = [];
  // The view renders the rest of a burst in tasks of its own: each is timed as a chunk is.
  const pacedTimes: number[] = [];
  let open = 0;
  const schedule = pacing.schedule;
  pacing.schedule = (run) => {
    open += 1;
    const cancel = schedule(() => {
      open -= 1;
      const before = performance.now();
      run();
      void container.offsetHeight;
      pacedTimes.push(performance.now() - before);
    });
    return () => {
      open -= 1;
      cancel();
    };
  };
  let lastFrame = await nextFrame();
  const started = performance.now();
  for (const end of ends) {
    const frame = await nextFrame();
    frames.push(frame - lastFrame);
    lastFrame = frame;
    // Out of the frame callback, in a task of its own, as a network chunk arrives.
    await new Promise((resolve) => setTimeout(resolve, 0));
    resetStreamStats();
    const before = performance.now();
    flushSync(() => root.render(<MarkdownView content={text.slice(0, end)} paced />));
    renderTimes.push(performance.now() - before);
    void container.offsetHeight; // layout, where there is one
    times.push(performance.now() - before);
    parsed.push(streamStats.blocksParsed);
    rendered.push(streamStats.blocksRendered);
  }
  while (open > 0) await nextFrame();
  pacing.schedule = schedule;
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
    frameMs: { p50: quantile(frames, 0.5), p95: quantile(frames, 0.95), max: Math.max(...frames) },
    longChunks: times.filter((t) => t >= 50).length,
    totalMs,
    maxChunkMs: Math.max(...times),
    maxChunkAt: ends[times.indexOf(Math.max(...times))] / text.length,
    renderFirstTenthMs: mean(renderTimes.slice(0, tenth)),
    renderLastTenthMs: mean(renderTimes.slice(-tenth)),
    maxRenderMs: Math.max(...renderTimes),
    pacedTasks: pacedTimes.length,
    maxPacedMs: Math.max(0, ...pacedTimes),
  };
}
