// @vitest-environment jsdom
// A very long finished answer is shelved in parts that together draw what the whole answer
// draws, and opening a conversation at its end builds only the parts in view.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup } from "@testing-library/react";
import type { Thread, ThreadMessage } from "../../engine/conversation";
import { ChatView } from "./ChatView";
import { answer, layOutList, renderIn, request } from "./chat-testing";
import { plainPartHtml, staticAnswerHtml } from "./static-answer";
import { answerParts, partChars, partedAnswerChars, type AnswerPart } from "./answer-parts";
import { forgetAnswersMarkup, forgetMarkup } from "./answer-markup-cache";
import { sliceStats } from "../markdown/plain-slices";
import { resetStreamStats, streamStats } from "../markdown/block-split";
import { blockCap, markdownCap, shownCap } from "../markdown/markdown-limits";
import { ordinaryAnswer, seededRandom } from "../../bench/pathological-answers";

afterEach(() => {
  cleanup();
  forgetMarkup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const partHtml = (content: string, part: AnswerPart) =>
  part.head ? staticAnswerHtml(content.slice(0, part.end), "en") : plainPartHtml(content.slice(part.start, part.end), part.start, "en");

/** What the markup shows: the formatted elements, then the plain text's lines (each slice is
 * a block, so its edges are line breaks too), then the note on what is left out. */
function shown(html: string) {
  const box = document.createElement("div");
  box.innerHTML = html;
  const plain = Array.from(box.querySelectorAll(".markdown-plain"));
  const first = plain[0];
  let formatted = "";
  for (const node of Array.from(first?.parentElement?.childNodes ?? box.childNodes)) {
    if (node === first) break;
    formatted += node.nodeType === 1 ? (node as Element).outerHTML : node.textContent;
  }
  const lines = Array.from(box.querySelectorAll(".markdown-plain-slice")).flatMap((slice) => slice.textContent!.split("\n"));
  return { formatted, lines, note: box.querySelector(".markdown-cut")?.textContent ?? null, plainBoxes: plain.length };
}

const line = (n: number, c = "x") => c.repeat(n) + "\n";
const randomLines = (seed: number, bytes: number) => {
  const random = seededRandom(seed);
  let text = "";
  while (text.length < bytes) text += line(Math.floor(random() ** 6 * 40_000), "ab c"[Math.floor(random() * 4)]);
  return text;
};

describe("a very long answer in parts", () => {
  const cases: [string, string][] = [
    ["ordinary, past the shown limit", ordinaryAnswer(shownCap + 300_000)],
    ["a long line across the end of the formatted windows", ordinaryAnswer(markdownCap + blockCap - 500) + line(20_000) + ordinaryAnswer(400_000)],
    ["lines longer than a part and than the kept line", ordinaryAnswer(100_000) + line(partChars + 5000) + line(3) + "\n\n" + line(40_000) + ordinaryAnswer(300_000)],
    ["random line lengths and blank lines", "# Title\n\n" + randomLines(5, 700_000)],
  ];

  it.each(cases)("draws what the whole answer draws: %s", (_name, content) => {
    const parts = answerParts(content)!;
    expect(parts.length).toBeGreaterThan(2);
    const whole = shown(staticAnswerHtml(content, "en"));
    const inParts = parts.map((part) => shown(partHtml(content, part)));
    expect(inParts[0].formatted).toBe(whole.formatted);
    expect(inParts.slice(1).every((p) => p.formatted === "" && p.plainBoxes === 1)).toBe(true);
    expect(inParts.flatMap((p) => p.lines)).toEqual(whole.lines);
    expect(inParts.map((p) => p.note)).toEqual([...parts.slice(1).map(() => null), whole.note]);
  });

  it("is drawn whole when it is not long, or has no line break to cut at", () => {
    expect(answerParts(ordinaryAnswer(partedAnswerChars))).toBeNull();
    expect(answerParts("x".repeat(partedAnswerChars * 2))).toBeNull();
    expect(answerParts(ordinaryAnswer(70_000) + "x".repeat(shownCap))).toBeNull();
  });
});

// An IntersectionObserver that reports nothing by itself.
class QuietObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}


describe("opening a conversation that ends with an answer of 10 MB", () => {
  beforeEach(() => vi.stubGlobal("IntersectionObserver", QuietObserver));
  afterEach(() => {
    delete (Element.prototype as { scrollTo?: unknown }).scrollTo;
  });

  it("builds only the end of it, in view, and none of its formatted blocks", () => {
    const content = ordinaryAnswer(10_000_000);
    const messages: ThreadMessage[] = [request("Write it all"), answer({ content })];
    const thread: Thread = { id: "t", title: "x", createdAt: 0, updatedAt: 0, agentId: "auto", modelId: "m", messages };
    const boxes = layOutList(".message-body .markdown-part, .message-body .markdown:not(:has(.markdown-part))").bodies;
    resetStreamStats();
    act(() => {
      renderIn("en", <ChatView thread={thread} model={null} userName="Dewi" theme="dark" streaming={false} onPrompt={vi.fn()} onRegenerate={vi.fn()} onDecide={vi.fn()} />);
    });
    const body = document.querySelector(".message-body .markdown")!;
    expect(streamStats.blocksRendered).toBe(0);
    // The end of the answer is in view: the note on what is left out.
    expect(body.querySelector(".markdown-cut")?.textContent).toContain(`(${content.length - shownCap} characters)`);
    const built = boxes().filter((el) => el.childNodes.length > 0);
    expect(built).toEqual(boxes().slice(-built.length));
    expect(body.innerHTML.length).toBeLessThan(3 * partChars);

    // A copy whose selection reaches the parts not built yet builds them first.
    const selection = document.getSelection()!;
    selection.setBaseAndExtent(boxes()[0], 0, body, body.childNodes.length);
    document.dispatchEvent(new Event("copy", { bubbles: true }));
    expect(boxes().every((el) => el.childNodes.length > 0)).toBe(true);
    expect(body.querySelectorAll("h2").length).toBeGreaterThan(100);
    selection.removeAllRanges();
  });
});

describe("the kept markup of a very long answer's parts", () => {
  beforeEach(() => vi.stubGlobal("IntersectionObserver", QuietObserver));
  afterEach(() => {
    delete (Element.prototype as { scrollTo?: unknown }).scrollTo;
  });

  it.each([
    ["kept while the answer is not forgotten", false, false],
    ["let go with the answer", true, true],
  ])("is %s", (_, forget, builtAgain) => {
    const content = ordinaryAnswer(shownCap + 300_000);
    const thread: Thread = { id: "t", title: "x", createdAt: 0, updatedAt: 0, agentId: "auto", modelId: "m", messages: [request("All of it"), answer({ content })] };
    layOutList(".message-body .markdown-part, .message-body .markdown:not(:has(.markdown-part))");
    const open = () =>
      act(() => {
        renderIn("en", <ChatView thread={thread} model={null} userName="Dewi" theme="dark" streaming={false} onPrompt={vi.fn()} onRegenerate={vi.fn()} onDecide={vi.fn()} />);
      });
    open();
    cleanup();
    if (forget) forgetAnswersMarkup([content]);
    sliceStats.charsScanned = 0;
    open();
    // The parts in view at the end are plain text: building them again cuts it into slices.
    expect(sliceStats.charsScanned > 0).toBe(builtAgain);
  });
});
