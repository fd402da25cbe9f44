// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { MarkdownView } from "./MarkdownView";
import { renderMarkdown } from "./markdown-elements";
import { resetStreamStats, streamStats } from "./block-split";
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
    // A chunk finishes at most a couple of blocks and re-renders only those and the last one.
    expect(Math.max(...perChunk.map((c) => c.parsed))).toBeLessThanOrEqual(3);
    expect(Math.max(...perChunk.map((c) => c.rendered))).toBeLessThanOrEqual(3);
    expect(Math.max(...perChunk.map((c) => c.highlighted))).toBeLessThanOrEqual(1);
    expect(normalise(view.container.innerHTML)).toBe(wholeRender(text));
  }, 60_000);
});
