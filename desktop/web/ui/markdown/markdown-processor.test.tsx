// @vitest-environment jsdom
// Every block goes through one processor frozen once: the elements are those react-markdown
// makes with the same plugins, element map and address rule, and rendering an answer, whole
// or streamed, builds no processor of its own.
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { unified } from "unified";
import { keepAddress, markdownElements, renderMarkdown } from "./markdown-elements";
import { MarkdownView } from "./MarkdownView";
import { withinMarkdownLimits } from "./markdown-limits";
import { staticAnswerHtml } from "../chat/static-answer";
import { ordinaryAnswer, randomPathological, seededRandom } from "../../bench/pathological-answers";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const asReactMarkdown = (source: string) =>
  renderToStaticMarkup(
    <Markdown remarkPlugins={[remarkGfm]} components={markdownElements} urlTransform={keepAddress}>
      {source}
    </Markdown>,
  );

describe("the shared processor", () => {
  const cases: [string, string][] = [
    ["prose, lists, tables and code", ordinaryAnswer(6000)],
    ["raw HTML", "<b>raw</b> <script>alert(1)</script>\n\n<div>block</div>\n\n<!-- note -->"],
    [
      "addresses of every kind",
      "![i](http://a.test/b.png) ![d](data:image/png;base64,AA) ![j](javascript:alert(1)) ![](./x.png)\n\n" +
        "[l](javascript:x) [m](mailto:a@b.test) [r](/etc/passwd) <http://x.test> www.a.test a@b.test [![b](https://i.test/b.png)](https://e.test)",
    ],
    ["definitions and footnotes", "[a][b] and [c]\n\n[b]: http://x.test 'title'\n[c]: <./y>\n\nfoo[^1]\n\n[^1]: note *here*"],
    ["task lists, strike-through, a table in a list", "- [ ] task\n- [x] done\n  | a | b |\n  |---|--:|\n  | 1 | 2 |\n\n~~gone~~ ~one~"],
    [
      "code of every form",
      "```\nplain <b>\n```\n\n    indented\n\n```python title\ndef f(): pass\n```\n\n``inline ` tick`` **b** _i_\n\n> quote\n> > deeper\n\n1. one\n2. two\n\n---\n\nSetext\n===",
    ],
    ["entities and escapes", "&amp; &copy; &#x27; \\* \\_ a  \nbreak\\\nslash"],
  ];
  const random = seededRandom(11);
  for (let i = 0; i < 40; i += 1) {
    const text = randomPathological(random, 300);
    // Text past the limits is never formatted (it shows as plain text).
    if (withinMarkdownLimits(text)) cases.push([`random ${i}`, text]);
  }

  it.each(cases)("draws %s as react-markdown does", (_name, source) => {
    expect(renderToStaticMarkup(renderMarkdown(source))).toBe(asReactMarkdown(source));
  });

  it("is the only one: drawing an answer, at once or as it streams, builds no processor", () => {
    // Each processor is built by adding its plugins; the shared ones were built on import.
    const built = vi.spyOn(Object.getPrototypeOf(unified()), "use");
    const text = ordinaryAnswer(20_000);
    expect(staticAnswerHtml(text, "en")).toContain("<table>");
    const view = render(<MarkdownView content="" />);
    for (let end = 500; end < text.length + 500; end += 500) view.rerender(<MarkdownView content={text.slice(0, end)} />);
    expect(view.container.querySelectorAll("table").length).toBeGreaterThan(50);
    expect(built).not.toHaveBeenCalled();
  });
});
