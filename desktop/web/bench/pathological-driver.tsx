// Renders one answer through the real answer renderer, whole or in chunks, and
// returns the time it took. The pathological-answer bench runs it under jsdom.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { MarkdownView } from "../ui/markdown/MarkdownView";
import { pathologicalAnswers } from "./pathological-answers";

export const caseNames = Object.keys(pathologicalAnswers);

export function caseLength(name: string): number {
  return pathologicalAnswers[name]().length;
}

export interface CaseFigures {
  bytes: number;
  ms: number;
  maxChunkMs: number;
  nodes: number;
}

export function renderCase(name: string, chunks: number): CaseFigures {
  const text = pathologicalAnswers[name]();
  const container = document.createElement("div");
  document.body.appendChild(container);
  const root = createRoot(container);
  let maxChunkMs = 0;
  const started = performance.now();
  for (let i = 1; i <= chunks; i += 1) {
    const before = performance.now();
    const end = Math.round((i * text.length) / chunks);
    flushSync(() => root.render(<MarkdownView content={text.slice(0, end)} />));
    maxChunkMs = Math.max(maxChunkMs, performance.now() - before);
  }
  const ms = performance.now() - started;
  const nodes = container.querySelectorAll("*").length;
  root.unmount();
  container.remove();
  return { bytes: text.length, ms, maxChunkMs, nodes };
}
