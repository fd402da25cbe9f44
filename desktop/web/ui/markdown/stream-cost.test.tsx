// @vitest-environment jsdom
// A chunk's work is bounded by the chunk and the last block, not by what came before
// it: the guards count the work (blocks listed, characters cut into plain slices), not
// time, and compare the end of an answer with its start.
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { MarkdownView } from "./MarkdownView";
import { renderMarkdown, rowStats } from "./markdown-elements";
import { resetStreamStats, streamStats } from "./block-split";
import { markdownCap, shownCap } from "./markdown-limits";
import { cutPlainSlices, lineCap, noSlices, sliceSize, sliceStats, type PlainSlices } from "./plain-slices";
import { ordinaryAnswer, seededRandom } from "../../bench/pathological-answers";
import { paceChars } from "./render-pace";

afterEach(cleanup);

interface ChunkWork {
  listed: number;
  sliced: number;
}

/** Streams `text` in chunks of `size` characters and returns each chunk's work. */
function streamWork(text: string, size: number): { work: ChunkWork[]; html: string } {
  const view = render(<MarkdownView content="" />);
  const work: ChunkWork[] = [];
  for (let end = size; end < text.length + size; end += size) {
    resetStreamStats();
    sliceStats.charsScanned = 0;
    view.rerender(<MarkdownView content={text.slice(0, Math.min(end, text.length))} />);
    work.push({ listed: streamStats.blocksListed, sliced: sliceStats.charsScanned });
  }
  const html = view.container.innerHTML;
  view.unmount();
  return { work, html };
}

const most = (work: ChunkWork[], key: keyof ChunkWork) => Math.max(...work.map((w) => w[key]));

describe("the work of a chunk", () => {
  it("does not grow with the number of finished blocks", () => {
    // Thousands of one-line blocks, all within the formatted part of the answer.
    const text = Array.from({ length: 4000 }, (_, i) => `p${i}\n\n`).join("");
    expect(text.length).toBeLessThan(markdownCap);
    const { work, html } = streamWork(text, 97);
    const tenth = Math.floor(work.length / 10);
    expect(most(work.slice(-tenth), "listed")).toBeLessThanOrEqual(2 * 64);
    expect(most(work.slice(-tenth), "listed")).toBeLessThanOrEqual(most(work.slice(0, tenth), "listed") + 64);
    expect(html).toBe(renderToStaticMarkup(<MarkdownView content={text} />));
  }, 120_000);

  it.each([
    ["lines of prose", (i: number) => `line ${i} of a long log, ${"x".repeat(i % 90)}\n`],
    ["long lines", (i: number) => "y".repeat(3000 + (i % 7) * 1000) + "\n"],
    ["one line without breaks", () => "z".repeat(997)],
  ])("cuts only the plain text's last slice: %s", (_name, line) => {
    let text = "# Head\n\n" + "w".repeat(blockCapPlus()) + "\n\n";
    for (let i = 0; text.length < markdownCap + 400_000; i += 1) text += line(i);
    const size = 1500;
    const { work, html } = streamWork(text, size);
    // Each chunk cuts its own characters and at most the slice before them again.
    expect(most(work, "sliced")).toBeLessThanOrEqual(size + 2 * lineCap + 2);
    expect(html).toBe(renderToStaticMarkup(<MarkdownView content={text} />));
  }, 120_000);
});

describe("a growing table", () => {
  const columns = 12;
  const row = (cell: (c: number) => string) => "|" + Array.from({ length: columns }, (_, c) => ` ${cell(c)} |`).join("") + "\n";
  const body = (rows: number) => Array.from({ length: rows }, (_, r) => row((c) => (c % 3 ? `*${r}.${c}*` : `\`${r}|\``))).join("");
  const table = (rows: number) => row((c) => `h${c}`) + row((c) => [":--", ":-:", "--:"][c % 3]) + body(rows);

  it("splits and builds per chunk at most the rows it touches, not the rows before them, also once finished", () => {
    // Ends with blocks after the table, so that the table is also rendered as a finished block.
    const text = table(60) + "\nAfter.\n\nMore.\n";
    expect(text.length).toBeLessThan(blockCapPlus());
    const rowLength = row((c) => `*59.${c}*`).length;
    const view = render(<MarkdownView content="" />);
    const rows: number[] = [];
    const split: number[] = [];
    for (let end = 37; end < text.length + 37; end += 37) {
      resetStreamStats();
      rowStats.rendered = 0;
      view.rerender(<MarkdownView content={text.slice(0, end)} />);
      rows.push(rowStats.rendered);
      split.push(streamStats.charsParsed);
    }
    // A chunk of 37 characters touches at most two rows: those are built again (the header
    // row too), but for the one chunk that finishes the table, which moves it among the
    // finished blocks and builds it once more whole; the splitter checks each new line once
    // (under a stand-in header and delimiter row).
    expect(rows.slice(1).filter((built) => built > 3).length).toBeLessThanOrEqual(1);
    expect(Math.max(...split)).toBeLessThanOrEqual(12 * rowLength);
    // The page is the whole table's render by the Markdown library itself.
    const whole = render(<div className="markdown">{renderMarkdown(text)}</div>).container.innerHTML;
    expect(view.container.innerHTML).toBe(whole);
  }, 120_000);
});

describe("a burst of finished blocks", () => {
  it("renders over several tasks of a bounded size and settles to the whole render", () => {
    vi.useFakeTimers();
    try {
      const text = ordinaryAnswer(30_000);
      expect(text.length).toBeLessThan(markdownCap);
      const largestBlock = 200;
      // The answer's start arrives at once, then the rest; each arrival and each task after it is a step.
      const view = render(<MarkdownView content="" paced />);
      const rendered: number[] = [];
      const shown: number[] = [];
      for (const end of [12_000, text.length]) {
        resetStreamStats();
        view.rerender(<MarkdownView content={text.slice(0, end)} paced />);
        for (;;) {
          rendered.push(streamStats.markdownChars);
          shown.push(view.container.textContent!.length);
          if (vi.getTimerCount() === 0) break;
          resetStreamStats();
          act(() => vi.runOnlyPendingTimers());
        }
      }
      expect(Math.max(...rendered)).toBeLessThanOrEqual(paceChars + 2 * largestBlock);
      expect(rendered.length).toBeGreaterThanOrEqual(30_000 / (paceChars + 2 * largestBlock));
      // Nothing shown goes away while it catches up.
      expect(shown).toEqual([...shown].sort((a, b) => a - b));
      const whole = render(<MarkdownView content={text} />).container.innerHTML;
      expect(view.container.innerHTML).toBe(whole);
    } finally {
      vi.useRealTimers();
    }
  }, 120_000);
});

/** A paragraph longer than a block may be, so that plain text starts early in the answer. */
function blockCapPlus(): number {
  return 17 * 1024;
}

describe("plain slices", () => {
  it("cut in random pieces are the slices of the whole text", () => {
    const random = seededRandom(2026);
    const pieces = ["\n", "\n\n", "a", "word ", "x".repeat(sliceSize), "y".repeat(lineCap), "z".repeat(3 * lineCap)];
    for (let n = 0; n < 20; n += 1) {
      let text = "";
      while (text.length < 6 * lineCap) text += pieces[Math.floor(random() * pieces.length)];
      const whole = cutPlainSlices(text, text.length);
      let known: PlainSlices = noSlices;
      for (let end = 0; end < text.length; ) {
        end = Math.min(text.length, end + 1 + Math.floor(random() * 3000));
        known = cutPlainSlices(text.slice(0, end), end, known);
      }
      expect(known.slices).toEqual(whole.slices);
      // Slices end at line breaks, so together with them they are the text; only a line
      // longer than `lineCap` is cut.
      expect(whole.slices.every((slice) => slice.length <= lineCap)).toBe(true);
      expect(whole.slices.join("\n").replace(/\n/g, "")).toBe(text.replace(/\n/g, ""));
    }
  });

  it("start over when the text is replaced rather than extended", () => {
    const first = ("a".repeat(100) + "\n").repeat(200);
    const second = ("b".repeat(100) + "\n").repeat(300);
    const known = cutPlainSlices(first, first.length);
    expect(cutPlainSlices(second, second.length, known).slices).toEqual(cutPlainSlices(second, second.length).slices);
  });

  it("stop at the shown limit", () => {
    const text = "line\n".repeat((shownCap + 10_000) / 5);
    const slices = cutPlainSlices(text, shownCap).slices;
    expect(slices.join("\n").length).toBeLessThanOrEqual(shownCap);
  });
});
