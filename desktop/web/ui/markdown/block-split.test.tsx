// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { MarkdownView } from "./MarkdownView";
import { renderMarkdown } from "./markdown-elements";
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import { BlockSplitter, resetStreamStats, streamStats } from "./block-split";
import { seededRandom } from "../../bench/pathological-answers";
import { highlighter } from "./highlight-code";

const answers: Record<string, string> = {
  prose: "First paragraph with *emphasis* and `code`.\n\nSecond one\nwith a soft break.\n\n# Heading\n\nEnd.",
  tightList: "Intro:\n- one\n- two\n  - nested\n- three\n\nAfter.",
  looseList: "- one\n\n- two\n\n  more of two\n\n3. three\n4. four\n\nDone.",
  orderedFrom3: "3. c\n4. d\n\n1) x\n2) y",
  table: "| a | b |\n|---|:-:|\n| 1 | 2 |\n| 3 | 4 |\n\nText after the table.",
  fences: "```js\nconst a = 1;\n\nconsole.log(a);\n```\n\n~~~\nplain\n~~~\n\n  ```py\n  def f():\n      pass\n  ```\n\nEnd.",
  unclosedFence: "Before.\n\n```ts\nlet x: number = 1;\nx += 2;\n",
  indentedCode: "Para.\n\n    code line\n\n    still code\n\nAfter.",
  setext: "Title\n=====\n\nSub\n---\n\nrule below\n\n---\n\n- item\nlazy line",
  quote: "> quoted\nlazy\n> > nested\n\n> second",
  rawHtml: "<div>not html</div>\n\ntext <b>bold?</b>\n\n<!-- comment -->",
  footnotes: "A claim.[^1] Another.[^note]\n\n[^1]: The source.\n[^note]: More.\n\nTail.",
  definitions: "See [the site][site] and [other].\n\n[site]: https://example.com \"Title\"\n[other]: http://x.test\n\nEnd.",
  tableCells:
    "| a | b | c |\n|:--|:-:|--:|\n| `x\\|y` | *em* **st** | \\| pipe |\n| one |\n| 1 | 2 | 3 | 4 |\nno pipes here\n" +
    "| [l](https://e.x) ![i](https://e.x/i.png) | ~~s~~ www.x.com | <b>raw</b> &amp; |\n|  |\n\nAfter.",
  tableEnds:
    "| a | b |\n|---|---|\n| 1 | 2 |\n> quote\n| 3 |\n# head\n|x|y|\n|-|-|\n|z|w|\n```js\nq\n```\n|p|q|\n|-|-|\n- item\n" +
    "a | b\n--- | ---\n    indented | row\n***\n| t |\n| - |\n",
  tasksAndStrike: "- [ ] todo\n- [x] done\n\n~~gone~~ and www.example.com and a@b.co",
};

// Serialised with attributes in one order and styles in one spelling, so that
// only the rendered content is compared.
function normalise(html: string): string {
  const box = document.createElement("div");
  box.innerHTML = html;
  for (const element of Array.from(box.querySelectorAll("*"))) {
    const style = (element as HTMLElement).style?.cssText;
    const attributes = Array.from(element.attributes).map((a) => [a.name, a.name === "style" ? style : a.value]);
    for (const [name] of attributes) element.removeAttribute(name);
    for (const [name, value] of attributes.sort((a, b) => a[0].localeCompare(b[0]))) element.setAttribute(name, value);
  }
  return box.innerHTML;
}

function wholeRender(text: string): string {
  return normalise(renderToStaticMarkup(<div className="markdown">{renderMarkdown(text)}</div>));
}

function cuts(text: string, size: number): string[] {
  const prefixes: string[] = [];
  for (let end = size; end < text.length + size; end += size) prefixes.push(text.slice(0, Math.min(end, text.length)));
  return prefixes;
}

describe("streamed Markdown", () => {
  it.each(Object.entries(answers))("%s: block-wise render equals the whole render at every cut", (_name, text) => {
    for (const size of [1, 4]) {
      const view = render(<MarkdownView content="" />);
      for (const prefix of cuts(text, size)) {
        view.rerender(<MarkdownView content={prefix} />);
        expect(normalise(view.container.innerHTML), JSON.stringify(prefix)).toBe(wholeRender(prefix));
      }
      view.unmount();
    }
  }, 60_000);

  it("starts over when the text is replaced rather than extended", () => {
    const view = render(<MarkdownView content={"one\n\ntwo\n\nthree"} />);
    view.rerender(<MarkdownView content={"Stopped."} />);
    expect(normalise(view.container.innerHTML)).toBe(wholeRender("Stopped."));
  });

  it("parses and renders a bounded number of blocks per chunk, whatever the answer's length", () => {
    const section = (i: number) =>
      `## Part ${i}\n\nSome prose for part ${i}, long enough to span a line.\n\n- a\n- b\n\n| x | y |\n|---|---|\n| ${i} | ${i} |\n\n\`\`\`js\nconst v${i} = ${i};\n\`\`\`\n\n`;
    const text = Array.from({ length: 40 }, (_, i) => section(i)).join("");
    const chunks = cuts(text, 23);
    const highlight = vi.spyOn(highlighter, "highlight");
    const view = render(<MarkdownView content="" />);
    const perChunk: { parsed: number; rendered: number; highlighted: number }[] = [];
    for (const prefix of chunks) {
      resetStreamStats();
      highlight.mockClear();
      view.rerender(<MarkdownView content={prefix} />);
      perChunk.push({ parsed: streamStats.blocksParsed, rendered: streamStats.blocksRendered, highlighted: highlight.mock.calls.length });
    }
    highlight.mockRestore();
    // A chunk finishes at most a few blocks (a block ends only once the line after it is
    // complete) and re-renders only those and the last one.
    expect(Math.max(...perChunk.map((c) => c.parsed))).toBeLessThanOrEqual(4);
    expect(Math.max(...perChunk.map((c) => c.rendered))).toBeLessThanOrEqual(4);
    expect(Math.max(...perChunk.map((c) => c.highlighted))).toBeLessThanOrEqual(1);
    expect(normalise(view.container.innerHTML)).toBe(wholeRender(text));
  }, 60_000);
});

const parser = unified().use(remarkParse).use(remarkGfm);

/**
 * The whole answer's top-level blocks, each from the start of its first line. The
 * parser reads a block after indented code in that context, so the two are one.
 */
function wholeBlocks(text: string): string[] {
  const starts: number[] = [];
  let afterIndentedCode = false;
  for (const node of parser.parse(text).children) {
    const start = text.lastIndexOf("\n", (node.position?.start.offset ?? 0) - 1) + 1;
    if (!afterIndentedCode) starts.push(start);
    afterIndentedCode = node.type === "code" && !/^[ \t]*(`{3}|~{3})/.test(text.slice(start));
  }
  return starts.map((start, i) => text.slice(start, i + 1 < starts.length ? starts[i + 1] : text.length));
}

/** Renders the answer streamed in the given pieces and returns the last render. */
function streamedRender(pieces: readonly string[]): string {
  let text = "";
  const view = render(<MarkdownView content="" />);
  for (const piece of pieces) {
    text += piece;
    view.rerender(<MarkdownView content={text} />);
  }
  const html = normalise(view.container.innerHTML);
  view.unmount();
  return html;
}

/** Asserts that at every step the finished blocks are the whole answer's first blocks. */
function expectFinishedBlocksFinal(pieces: readonly string[]): void {
  const text = pieces.join("");
  const blocks = wholeBlocks(text);
  const splitter = new BlockSplitter();
  let prefix = "";
  for (const piece of pieces) {
    prefix += piece;
    const { done } = splitter.update(prefix);
    expect(done, JSON.stringify({ text, prefix })).toEqual(blocks.slice(0, done.length));
  }
  // The last step leaves what the whole answer at once gives, so both render alike.
  expect(splitter.update(text), JSON.stringify(pieces)).toEqual(new BlockSplitter().update(text));
}

// Lines of the kinds whose meaning a later line can change: headings and their
// partial markers, setext underlines, tight and loose lists, lazy quote lines,
// fences, indented code, emphasis and HTML-looking text.
const lineKinds: ((pick: <T>(items: readonly T[]) => T) => string)[] = [
  (pick) => pick(["#", "##", "###"]) + " " + pick(["Title", "include <stdio.h>", "x"]),
  (pick) => pick(["-", "*", "+", "1.", "2.", "10)", "3."]) + " " + pick(["item", "**bold** item", "a", "[ ] task"]),
  (pick) => "  " + pick(["-", "1."]) + " nested",
  (pick) => pick([">", "> >", ">"]) + " " + pick(["quoted", "*quoted*", "- in a quote"]),
  (pick) => pick(["lazy continuation", "Add this line to the file", "text with _under_ and *star*", "2"]),
  (pick) => pick(["===", "---", "***", "- - -", "___"]),
  (pick) => pick(["```", "```js", "~~~", "    indented code"]),
  (pick) => pick(["<p>", "<div>not html</div>", "<!-- note -->", "<pre>", "</pre>", "a <b>b</b> c", "<p"]),
  (pick) => pick(["**strong *mixed* text**", "`code` and ``more``", "~~gone~~ www.example.com", "*open only"]),
  (pick) => pick(["| a | b |", "|---|---|", "| 1 | 2 |"]),
  () => "",
];

function randomAnswer(random: () => number): string {
  const pick = <T,>(items: readonly T[]) => items[Math.floor(random() * items.length)];
  const lines: string[] = [];
  const count = 4 + Math.floor(random() * 16);
  for (let i = 0; i < count; i += 1) lines.push(pick(lineKinds)(pick));
  return lines.join("\n") + pick(["", "\n", "\n\n"]);
}

function randomPieces(text: string, random: () => number): string[] {
  const pieces: string[] = [];
  for (let at = 0; at < text.length; ) {
    const size = 1 + Math.floor(random() * 12);
    pieces.push(text.slice(at, at + size));
    at += size;
  }
  return pieces;
}

const answerCount = 200;

describe("block boundaries while streaming", () => {
  it.each([
    ["a partial line that looks like a heading", ["Add this line to the file\n", "#", "include <stdio.h> at the top.\n\nDone."]],
    ["a list that turns loose", ["1. a\n\n2", ". b"]],
    ["a rule that turns out to be a setext underline", ["Title\n", "--", "-\n\nText"]],
    ["a partial quote marker", ["para\n", ">", " more\n"]],
    ["HTML-looking text cut inside its tag", ["Use\n", "<p", "re> here\n\nEnd"]],
    ["a thematic break cut inside", ["- a\n", "**", "*x*\n"]],
  ])("%s renders as the whole answer does", (_name, pieces) => {
    expectFinishedBlocksFinal(pieces);
    expect(streamedRender(pieces)).toBe(wholeRender(pieces.join("")));
  });

  it(`for ${answerCount} random answers, finished blocks are final at every step and the last render is the whole render`, () => {
    const random = seededRandom(20261213);
    for (let n = 0; n < answerCount; n += 1) {
      const text = randomAnswer(random);
      if (/\]:|\[\^/.test(text)) continue;
      const byCharacter = Array.from(text);
      const byChunk = randomPieces(text, random);
      expectFinishedBlocksFinal(byCharacter);
      expectFinishedBlocksFinal(byChunk);
      const whole = wholeRender(text);
      expect(streamedRender(byChunk), JSON.stringify(byChunk)).toBe(whole);
      if (n % 10 === 0) expect(streamedRender(byCharacter), JSON.stringify(text)).toBe(whole);
    }
  }, 300_000);
});
