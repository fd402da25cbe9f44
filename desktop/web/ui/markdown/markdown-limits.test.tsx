// @vitest-environment jsdom
// Answers that make a Markdown parser work superlinearly go through the real
// renderer here. The guard is the amount of work, not a clock: every text the
// parser sees stays within the limits that keep its work linear, the characters
// parsed stay proportional to the answer, and the page stays shallow.
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { MarkdownView } from "./MarkdownView";
import { resetStreamStats, streamStats } from "./block-split";
import { blockCap, depthCap, markdownCap, runCap, shownCap, tableCellCap, tableColumnCap, withinMarkdownLimits } from "./markdown-limits";
import { pathologicalAnswers, randomPathological, seededRandom } from "../../bench/pathological-answers";

afterEach(cleanup);

function depthOf(element: Element): number {
  let deepest = 0;
  const walk = (node: Element, depth: number) => {
    deepest = Math.max(deepest, depth);
    for (const child of Array.from(node.children)) walk(child, depth + 1);
  };
  walk(element, 0);
  return deepest;
}

interface Work {
  parsed: number;
  markdown: number;
  largest: number;
  depth: number;
  elements: number;
  html: string;
}

/** Renders `text` in `chunks` growing steps and returns the work of each step's worst and the last page. */
function renderIn(text: string, chunks: number): Work {
  const view = render(<MarkdownView content="" />);
  const work = { parsed: 0, markdown: 0, largest: 0 };
  for (let i = 1; i <= chunks; i += 1) {
    resetStreamStats();
    view.rerender(<MarkdownView content={text.slice(0, Math.round((i * text.length) / chunks))} />);
    work.parsed = Math.max(work.parsed, streamStats.charsParsed);
    work.markdown = Math.max(work.markdown, streamStats.markdownChars);
    work.largest = Math.max(work.largest, streamStats.largestMarkdown);
  }
  const root = view.container.firstElementChild as Element;
  const result = { ...work, depth: depthOf(root), elements: root.querySelectorAll("*").length, html: view.container.innerHTML };
  view.unmount();
  return result;
}

function expectBounded(text: string, work: Work, chunks: number): void {
  // Whole: each character parsed a bounded number of times. Streamed: a chunk parses at most
  // the growing last block (with its windows) and renders at most the last block and what it finished.
  const perStep = chunks === 1 ? 2 * text.length + blockCap : 2 * (blockCap + text.length / chunks);
  expect(work.parsed).toBeLessThanOrEqual(perStep);
  expect(work.markdown).toBeLessThanOrEqual(chunks === 1 ? Math.min(text.length, markdownCap + blockCap) : 2 * blockCap + 2 * (text.length / chunks));
  expect(work.largest).toBeLessThanOrEqual(Math.max(blockCap));
  expect(work.depth).toBeLessThanOrEqual(4 * depthCap + 12);
  expect(work.elements).toBeLessThanOrEqual(Math.min(text.length, shownCap) / 2 + 100);
}

const sizable = Object.entries(pathologicalAnswers).filter(([name]) => name !== "answer of 10 MB");

describe("pathological answers", () => {
  it.each(sizable)("%s renders with bounded work, whole and streamed, to the same page", (_name, make) => {
    const text = make();
    const whole = renderIn(text, 1);
    expectBounded(text, whole, 1);
    const streamed = renderIn(text, 40);
    expectBounded(text, streamed, 40);
    expect(streamed.html).toBe(whole.html);
  }, 300_000);

  it("an answer of 10 MB formats its start, shows plain text to the shown limit and says what is left out", () => {
    const text = pathologicalAnswers["answer of 10 MB"]();
    const work = renderIn(text, 1);
    expectBounded(text, work, 1);
    const box = document.createElement("div");
    box.innerHTML = work.html;
    expect(box.querySelectorAll(".markdown > h2").length).toBeGreaterThan(100);
    // Each slice is a line (or lines) of its own: the line breaks between them are the layout's.
    const plain = Array.from(box.querySelectorAll(".markdown-plain-slice"), (slice) => slice.textContent).join("\n");
    expect(text.slice(markdownCap, shownCap)).toContain(plain.slice(0, 5000));
    expect(box.querySelector(".markdown-cut")?.textContent).toContain(String(text.length - shownCap));
  }, 300_000);

  it("random pathological answers render with bounded work, whole and streamed, to the same page", () => {
    const random = seededRandom(16);
    for (let n = 0; n < 10; n += 1) {
      const text = randomPathological(random, 2000 + Math.floor(random() * 40_000));
      const whole = renderIn(text, 1);
      expectBounded(text, whole, 1);
      const streamed = renderIn(text, 25);
      expectBounded(text, streamed, 25);
      expect(streamed.html, `answer ${n}`).toBe(whole.html);
    }
  }, 300_000);
});

describe("markdown limits", () => {
  const nested = (levels: number, marker: string) => marker.repeat(levels) + "deep";

  it.each([
    ["quotes at the depth limit", nested(depthCap, "> "), true],
    ["quotes past the depth limit", nested(depthCap + 1, "> "), false],
    ["list items past the depth limit", nested(depthCap + 1, "- "), false],
    ["indented list items past the depth limit", Array.from({ length: depthCap + 2 }, (_, i) => "  ".repeat(i) + "- a").join("\n"), false],
    ["a deep line inside fenced code", "```\n" + nested(40, "> ") + "\n```", true],
    ["a spaced thematic break", "- ".repeat(40).trim(), true],
    ["an emphasis run at the limit", "*".repeat(runCap) + "a" + "*".repeat(runCap), true],
    ["an emphasis run past the limit", "*".repeat(runCap + 1) + "a", false],
    ["a line of stars (a rule)", "*".repeat(200), true],
    ["a banner comment in code", "```c\n/" + "*".repeat(80) + "/\n```", true],
    ["many unmatched delimiters in one paragraph", "*a_ ".repeat(600), false],
    ["as many in separate list items", "- *a_ *a_\n".repeat(600), true],
    ["a run of open brackets", "[".repeat(runCap + 1) + "a", false],
    ["a block larger than the block limit", "word ".repeat(blockCap / 5 + 1), false],
  ])("%s", (_name, text, formatted) => {
    expect(withinMarkdownLimits(text)).toBe(formatted);
    const root = render(<MarkdownView content={text} />).container.querySelector(".markdown")!;
    expect(root.querySelector(".markdown-plain") === null).toBe(formatted);
    if (!formatted) expect(root.textContent).toBe(text);
  });

  const tableOf = (rows: number, columns: number) =>
    Array.from({ length: rows + 2 }, (_, r) => "|" + ` ${r === 1 ? "-" : r} |`.repeat(columns)).join("\n") + "\n\nAfter.\n";

  it.each([
    ["an ordinary table", tableOf(50, 10), true],
    ["a table at the cell limit", tableOf(tableCellCap / 25 - 1, 25), true],
    ["a table of many short cells", tableOf(100, 30), false],
    ["a table at the column limit", tableOf(30, tableColumnCap), true],
    ["a wide table", tableOf(9, 300), false],
    ["a table of one row past the column limit", tableOf(1, tableColumnCap + 1), false],
  ])("%s: a table while within the cell and column limits, else plain text, whole and streamed", (_name, text, formatted) => {
    expect(text.length).toBeLessThan(blockCap);
    const whole = renderIn(text, 1);
    const streamed = renderIn(text, 40);
    expect(streamed.html).toBe(whole.html);
    const box = document.createElement("div");
    box.innerHTML = whole.html;
    expect(box.querySelector("table") !== null).toBe(formatted);
    expect(box.querySelector(".markdown-plain") !== null).toBe(!formatted);
    expect(box.querySelector("p")?.textContent ?? box.textContent).toContain("After.");
  });

  it("only the block past the limits is plain: the blocks around it keep their form", () => {
    const text = "# Before\n\n" + nested(depthCap + 4, "> ") + "\n\n# After\n\nText.";
    const root = render(<MarkdownView content={text} />).container.querySelector(".markdown")!;
    expect(root.querySelector("h1")?.textContent).toBe("Before");
    expect(root.querySelector(".markdown-plain")?.textContent).toContain("deep");
  });
});
