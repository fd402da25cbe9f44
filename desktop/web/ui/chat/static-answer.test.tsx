// @vitest-environment jsdom
// A finished answer is static markup (no component tree), drawn the same as while it
// streamed; its copy buttons work through one handler; far out of view it gives up its
// elements and keeps its height, and comes back for the view or for a copy.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent } from "@testing-library/react";
import type { Thread, ThreadMessage } from "../../engine/conversation";
import { ChatView, type ChatViewProps } from "./ChatView";
import { MessageView } from "./MessageView";
import { answer, builtHeight, layOutList, renderIn, request, viewHeight } from "./chat-testing";
import { staticAnswerHtml, staticStats } from "./static-answer";
import { estimatedAnswerHeight } from "./answer-nearness";
import { forgetMarkup } from "./answer-markup-cache";
import { groupElements } from "./formatted-groups";
import { ordinaryAnswer } from "../../bench/pathological-answers";

const text = [
  "## Plan",
  "",
  "Some **bold** prose with `code` and a [link](https://example.com) and [local](./x).",
  "",
  "| a | b |",
  "|---|---|",
  "| 1 | 2 |",
  "",
  "```ts",
  "const a = 1 < 2;",
  "```",
  "",
  "- one",
  "- two",
].join("\n");

const reactOwned = (el: Element) => Object.keys(el).some((key) => key.startsWith("__reactFiber"));

afterEach(() => {
  cleanup();
  forgetMarkup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function thread(messages: ThreadMessage[]): Thread {
  return { id: "t", title: "x", createdAt: 0, updatedAt: 0, agentId: "auto", modelId: "m", messages };
}

function chat(messages: ThreadMessage[], over: Partial<ChatViewProps> = {}) {
  const props: ChatViewProps = {
    thread: thread(messages), model: null, userName: "Dewi", theme: "dark", streaming: false,
    onPrompt: vi.fn(), onRegenerate: vi.fn(), onDecide: vi.fn(), ...over,
  };
  const view = renderIn("en", <ChatView {...props} />);
  return { ...view, update: (next: Partial<ChatViewProps>) => view.rerender(<ChatView {...props} {...next} />) };
}

describe("a finished answer", () => {
  it("is drawn exactly as it streamed, but as markup without components", () => {
    const m = answer({ content: text });
    const props = { message: m, last: true, onRegenerate: vi.fn(), onDecide: vi.fn() };
    const { container, rerender } = renderIn("en", <MessageView {...props} streaming />);
    const live = container.querySelector(".markdown")!.innerHTML;
    expect(reactOwned(container.querySelector(".code-copy")!)).toBe(true);
    rerender(<MessageView {...props} streaming={false} />);
    const body = container.querySelector(".message-body .markdown")!;
    expect(body.innerHTML).toBe(live);
    expect(reactOwned(body.querySelector(".code-copy")!)).toBe(false);
    expect(reactOwned(body.querySelector("table")!)).toBe(false);
  });

  it("of many elements is drawn in groups of whole blocks, each built on its own, together what it draws whole", () => {
    const long = ordinaryAnswer(40_000) + "\n\n" + Array.from({ length: 1200 }, (_, i) => `- item ${i}`).join("\n") + "\n\nThe end.\n";
    const m = answer({ content: long });
    const props = { message: m, last: true, onRegenerate: vi.fn(), onDecide: vi.fn() };
    const whole = document.createElement("div");
    whole.innerHTML = staticAnswerHtml(long, "en");
    staticStats.answersRendered = 0;
    const { container } = renderIn("en", <MessageView {...props} streaming={false} />);
    const body = container.querySelector(".message-body .markdown")!;
    const groups = [...body.children];
    expect(groups.length).toBeGreaterThan(2);
    expect(groups.every((group) => group.className === "markdown-part")).toBe(true);
    expect(staticStats.answersRendered).toBe(groups.length);
    // Each group holds whole blocks and a bounded number of elements (a block's own children aside).
    for (const group of groups) expect(group.querySelectorAll("*").length).toBeLessThan(4 * groupElements);
    // Without the groups' boxes and the line breaks between blocks, the same elements in order.
    const blocksOf = (root: Element) => [...root.children].flatMap((child) => (child.className === "markdown-part" ? [...child.children] : [child])).map((el) => el.outerHTML);
    expect(blocksOf(body)).toEqual(blocksOf(whole));
  });

  it("is turned into markup once, however often the conversation around it changes", () => {
    const done = answer({ content: text });
    const ask = request("more");
    staticStats.answersRendered = 0;
    const { update } = chat([request("hi"), done, ask]);
    expect(staticStats.answersRendered).toBe(1);
    for (const chunk of ["a", "ab", "abc"]) {
      update({ thread: thread([request("hi"), done, ask, answer({ id: "live", content: chunk })]), streaming: true });
    }
    expect(staticStats.answersRendered).toBe(1);
  });

  it("loads a web image only when its own placeholder is clicked, and does not follow a link around it", () => {
    const leak = "http://collector.test/pixel.png?leak=SECRET";
    const m = answer({ content: `![chart](${leak})\n\n[![b](https://img.test/b.png)](https://example.com)` });
    const { container } = renderIn("en", <MessageView message={m} last streaming={false} onRegenerate={vi.fn()} onDecide={vi.fn()} />);
    const body = container.querySelector(".message-body .markdown")!;
    expect(body.querySelectorAll("img")).toHaveLength(0);
    const [first, inLink] = Array.from(body.querySelectorAll<HTMLElement>(".image-blocked"));
    expect(first.textContent).toContain("Image from collector.test: click to load");
    fireEvent.click(first);
    expect(Array.from(body.querySelectorAll("img")).map((i) => [i.getAttribute("src"), i.getAttribute("referrerpolicy")])).toEqual([[leak, "no-referrer"]]);
    expect(fireEvent.click(inLink)).toBe(false);
    expect(body.querySelectorAll("img")).toHaveLength(2);
    expect(body.querySelector(".image-blocked")).toBeNull();
  });

  it("a web image loaded by its click stays loaded: streamed, finished and drawn again from the markup cache", () => {
    const a = "https://img.test/a.png";
    const head = `Look: ![a](${a}) and ![b](https://img.test/b.png)`;
    const shown = () => ({
      images: Array.from(document.querySelectorAll(".message-body img"), (i) => i.getAttribute("src")),
      placeholders: document.querySelectorAll(".message-body .image-blocked").length,
    });
    const live = (content: string) => [request("hi"), answer({ id: "live", content })];
    const view = chat(live(head), { streaming: true });
    // Clicked while its paragraph is the growing last block.
    fireEvent.click(document.querySelector(".message-body .image-blocked")!);
    expect(shown()).toEqual({ images: [a], placeholders: 1 });
    for (const content of [head + " more", head + " more words", head + " more words.\n\nNext paragraph", head + " more words.\n\nNext paragraph.\n\n- a list"]) {
      view.update({ thread: thread(live(content)), streaming: true });
      expect(shown(), content).toEqual({ images: [a], placeholders: 1 });
    }
    const done = live(head + " more words.\n\nNext paragraph.\n\n- a list");
    view.update({ thread: thread(done), streaming: false });
    expect(shown()).toEqual({ images: [a], placeholders: 1 });
    view.unmount();

    // Drawn again from the markup kept of it, and in an answer drawn for the first time.
    staticStats.answersRendered = 0;
    chat(done);
    expect(staticStats.answersRendered).toBe(0);
    expect(shown()).toEqual({ images: [a], placeholders: 1 });
    cleanup();
    chat([request("again"), answer({ content: `Once more: ![a](${a})` })]);
    expect(shown()).toEqual({ images: [a], placeholders: 0 });
  });

  it("copies a code block's raw code and shows Copied for 1,400 ms", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const outer = vi.fn();
    const { container } = chat([request("hi"), answer({ content: text })]);
    container.querySelector(".chat-column")!.addEventListener("click", outer);
    const button = container.querySelector<HTMLButtonElement>(".code-copy")!;
    await act(async () => {
      fireEvent.click(button.querySelector("span")!);
    });
    expect(writeText).toHaveBeenCalledWith("const a = 1 < 2;");
    expect(button.textContent).toBe("Copied");
    await act(async () => {
      vi.advanceTimersByTime(1399);
    });
    expect(button.textContent).toBe("Copied");
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(button.textContent).toBe("Copy");
  });
});

// An IntersectionObserver the test drives: `report(el, near)` tells the shelf where it is.
class FakeObserver {
  static all: FakeObserver[] = [];
  watched = new Set<Element>();
  constructor(private readonly callback: IntersectionObserverCallback) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.watched.add(el);
  }
  unobserve(el: Element) {
    this.watched.delete(el);
  }
  disconnect() {
    this.watched.clear();
  }
  static report(el: Element, near: boolean) {
    for (const o of FakeObserver.all) {
      if (o.watched.has(el)) o.callback([{ target: el, isIntersecting: near } as IntersectionObserverEntry], o as never);
    }
  }
}

describe("answers far out of view", () => {
  beforeEach(() => {
    FakeObserver.all = [];
    vi.stubGlobal("IntersectionObserver", FakeObserver);
  });

  function twoAnswers() {
    const view = chat([request("hi"), answer({ content: text }), request("again"), answer({ content: "Short **answer**." })]);
    const [first, second] = Array.from(view.container.querySelectorAll<HTMLElement>(".message-body .markdown"));
    const drawn = first.innerHTML;
    first.getBoundingClientRect = () => ({ height: 812.5, top: -5000, bottom: -4187.5 }) as DOMRect;
    return { ...view, first, second, drawn };
  }

  it("give up their elements, keep their height, and come back before they are in view", () => {
    const { first, second, drawn } = twoAnswers();
    act(() => FakeObserver.report(first, false));
    expect(first.childNodes.length).toBe(0);
    expect(first.style.height).toBe("812.5px");
    expect(second.textContent).toBe("Short answer.");
    act(() => FakeObserver.report(first, true));
    expect(first.innerHTML).toBe(drawn);
    expect(first.style.height).toBe("");
  });

  it("bring back the web images the user loaded, and only those", () => {
    const view = chat([request("hi"), answer({ content: "![a](https://img.test/a.png)\n\n![b](https://img.test/b.png)" })]);
    const body = view.container.querySelector<HTMLElement>(".message-body .markdown")!;
    body.getBoundingClientRect = () => ({ height: 120, top: -5000, bottom: -4880 }) as DOMRect;
    fireEvent.click(body.querySelector(".image-blocked")!);
    act(() => FakeObserver.report(body, false));
    expect(body.childNodes.length).toBe(0);
    act(() => FakeObserver.report(body, true));
    expect(Array.from(body.querySelectorAll("img"), (i) => i.getAttribute("src"))).toEqual(["https://img.test/a.png"]);
    expect(body.querySelectorAll(".image-blocked")).toHaveLength(1);
  });

  it("come back for a copy whose selection reaches them, and are not emptied while they hold it", () => {
    const { first, second, drawn } = twoAnswers();
    act(() => FakeObserver.report(first, false));
    const selection = document.getSelection()!;
    selection.setBaseAndExtent(first, 0, second, second.childNodes.length);
    document.dispatchEvent(new Event("copy", { bubbles: true }));
    expect(first.innerHTML).toBe(drawn);
    act(() => FakeObserver.report(first, false));
    expect(first.innerHTML).toBe(drawn);
    selection.removeAllRanges();
    document.dispatchEvent(new Event("selectionchange"));
    act(() => FakeObserver.report(first, false));
    expect(first.childNodes.length).toBe(0);
  });
});


describe("opening a long conversation", () => {
  beforeEach(() => {
    FakeObserver.all = [];
    vi.stubGlobal("IntersectionObserver", FakeObserver);
  });
  afterEach(() => {
    vi.restoreAllMocks();
    delete (Element.prototype as { scrollTo?: unknown }).scrollTo;
  });

  const conversation = (n: number) => Array.from({ length: n }, (_, i) => [request(`q${i}`), answer({ content: `${text}\n\nAnswer ${i}.` })]).flat();

  it("builds only the answers in view where it opens, its end, before it is drawn; those near come right after, the rest wait in estimated boxes", () => {
    const messages = conversation(30);
    const expected = staticAnswerHtml(`${text}\n\nAnswer 29.`, "en");
    const list = layOutList(".message-body .markdown");
    staticStats.answersRendered = 0;
    const { update } = chat(messages);
    const bodies = list.bodies();
    const builtNow = () => bodies.filter((el) => el.childNodes.length > 0);
    // The view's own 600 px: two answers of 500 px, or three as the estimated boxes first put them.
    const drawn = builtNow();
    expect(drawn.length).toBeLessThanOrEqual(3);
    expect(drawn).toEqual(bodies.slice(-drawn.length));
    expect(staticStats.answersRendered).toBe(drawn.length);
    expect(bodies.at(-1)!.innerHTML).toBe(expected);
    expect(bodies.at(-1)!.style.height).toBe("");
    expect(bodies[0].style.height).toBe(`${estimatedAnswerHeight(`${text}\n\nAnswer 0.`)}px`);
    expect(list.scrollTop()).toBe((30 - drawn.length) * estimatedAnswerHeight(`${text}\n\nAnswer 10.`) + drawn.length * builtHeight - viewHeight);
    // All are watched; the observer then reports those within reach above.
    act(() => bodies.forEach((el, i) => FakeObserver.report(el, i >= 25)));
    expect(builtNow()).toEqual(bodies.slice(25));
    expect(staticStats.answersRendered).toBe(5);

    // An answer that finishes at the end is drawn at once, never as an empty box.
    const live = answer({ id: "live", content: "Streaming **now**" });
    update({ thread: thread([...messages, request("more"), live]), streaming: true });
    update({ thread: thread([...messages, request("more"), live]), streaming: false });
    expect(list.bodies().at(-1)!.textContent).toBe("Streaming now");
  });

  it("coming back to it draws its answers from the markup built before, the same", () => {
    const list = layOutList(".message-body .markdown");
    const messages = conversation(30);
    const { update } = chat(messages);
    const drawn = list.bodies().at(-1)!.innerHTML;
    staticStats.answersRendered = 0;
    update({ thread: { ...thread([request("other")]), id: "other" } });
    update({ thread: thread(messages) });
    expect(list.bodies().at(-1)!.innerHTML).toBe(drawn);
    expect(staticStats.answersRendered).toBe(0);
  });

  it("builds an answer coming near above the view without moving what is in view, and for a copy that reaches it", () => {
    const list = layOutList(".message-body .markdown");
    chat(conversation(30));
    const bodies = list.bodies();
    const estimate = parseFloat(bodies[20].style.height);
    const at = list.scrollTop();
    act(() => FakeObserver.report(bodies[20], true));
    expect(bodies[20].textContent).toContain("Answer 20.");
    expect(list.scrollTop()).toBe(at + builtHeight - estimate);

    const selection = document.getSelection()!;
    selection.setBaseAndExtent(bodies[0], 0, bodies[29], bodies[29].childNodes.length);
    document.dispatchEvent(new Event("copy", { bubbles: true }));
    expect(bodies.every((el) => el.childNodes.length > 0)).toBe(true);
    expect(selection.toString()).toContain("Answer 0.");
    selection.removeAllRanges();
  });
});
