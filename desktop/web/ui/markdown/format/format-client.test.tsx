// @vitest-environment jsdom
// The deadline, driven by a fake clock: the worker's module runs in-process behind a port
// that delivers its replies late, as a worker stuck in a slow parse would.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { createFormatter } from "./answer-formatter";
import { createFormatClient, formatStats, type FormatClient, type PortMaker } from "./format-client";
import { formatBudgetMs, lenientBudgetMs } from "./format-limits";
import type { FormatReply } from "./format-protocol";
import { replaceFormatClient } from "./format-service";
import { MarkdownView } from "../MarkdownView";
import { ordinaryAnswer } from "../../../bench/pathological-answers";

/** A port whose reply takes `slowMs` when it carries a block holding "SLOW", else 1 ms. */
function latePort(slowMs: number, log: { posted: number; ended: number }): PortMaker {
  return (reply, ready) => {
    const format = createFormatter();
    let ended = false;
    ready();
    return {
      post(request) {
        log.posted += 1;
        const answer = format(request);
        const blocks = [...answer.done, answer.tail, answer.whole].filter((block) => block !== null);
        const slow = blocks.some((block) => block.source.includes("SLOW"));
        setTimeout(() => {
          if (!ended) reply(answer);
        }, slow ? slowMs : 1);
      },
      end() {
        ended = true;
        log.ended += 1;
      },
    };
  };
}

// The prose is longer than a step's blocks, so the list is a step of its own.
const prose = "some *prose* ".repeat(45).trim();
const text = `# One\n\n${prose}\n\n- a list\n- SLOW item\n\nafter **it**\n\n## Two\n`;

let client: FormatClient;
let log: { posted: number; ended: number };

beforeEach(() => {
  vi.useFakeTimers();
  log = { posted: 0, ended: 0 };
});

afterEach(() => {
  cleanup();
  replaceFormatClient(null);
  vi.useRealTimers();
});

function settle(c: FormatClient, key: number, content: string) {
  c.format(key, content);
  for (let i = 0; i < 100 && c.snapshot(key)?.content !== content; i++) vi.advanceTimersByTime(10);
  return c.snapshot(key)!;
}

describe("a formatting step past its deadline", () => {
  it("ends the worker and leaves the answer plain from the block it was on, streamed and opened again", () => {
    client = createFormatClient(latePort(lenientBudgetMs + 50, log));
    const deadlines = formatStats.deadlines;
    const streamed = settle(client, 1, text);
    // Late, then late again when tried once more.
    expect(formatStats.deadlines).toBe(deadlines + 2);
    expect(log.ended).toBe(2);
    const before = streamed.done.map((block) => block.source).join("");
    expect(before).toBe(`# One\n\n${prose}\n\n`);
    expect(streamed.plainFrom).toBe(before.length);
    expect(streamed.done.every((block) => block.tree !== null)).toBe(true);
    // The answer grows: the rest is plain at once, no step asked of the worker.
    const posted = log.posted;
    const grown = settle(client, 1, text + "more **text**\n");
    expect(log.posted).toBe(posted);
    expect(grown.plainFrom).toBe(before.length);
    // Opened again (another view of the same text): the worker stops at the same block and
    // nothing runs out of time again.
    const reopened = settle(client, 2, text + "more **text**\n");
    expect(reopened.plainFrom).toBe(before.length);
    expect(reopened.done.map((block) => block.source).join("")).toBe(before);
    expect(formatStats.deadlines).toBe(deadlines + 2);
  });

  it("is tried once more, more leniently: a step late only because the machine is busy still formats", () => {
    client = createFormatClient(latePort(formatBudgetMs + 50, log));
    const deadlines = formatStats.deadlines;
    // The text above is remembered as plain from its list on; this one only shares its start.
    const other = text.replace("- a list", "- another list");
    const answer = settle(client, 1, other);
    expect(formatStats.deadlines).toBe(deadlines + 1);
    expect(answer.plainFrom).toBeNull();
    expect(answer.done.map((block) => block.source).join("") + answer.tail!.source).toBe(other);
    expect(answer.done.every((block) => block.tree !== null)).toBe(true);
  });

  it("is not reached by a step that comes back in time, however many steps an answer takes", () => {
    client = createFormatClient(latePort(formatBudgetMs - 10, log));
    const deadlines = formatStats.deadlines;
    const long = ordinaryAnswer(40_000);
    const answer = settle(client, 1, long.replace("\n\n", "\n\nSLOW\n\n"));
    expect(formatStats.deadlines).toBe(deadlines);
    expect(log.ended).toBe(0);
    expect(log.posted).toBeGreaterThan(3);
    expect(answer.plainFrom).toBeNull();
  });

  it("shows the blocks before it as Markdown and the rest as plain text in the view", () => {
    replaceFormatClient(createFormatClient(latePort(lenientBudgetMs * 2, log)));
    const view = render(<MarkdownView content={text} paced />);
    act(() => {
      vi.advanceTimersByTime(formatBudgetMs + lenientBudgetMs + 50);
    });
    const box = view.container.querySelector(".markdown")!;
    expect(box.querySelector("h1")?.textContent).toBe("One");
    expect(box.querySelector("em")?.textContent).toBe("prose");
    expect(box.querySelector("ul")).toBeNull();
    expect(box.querySelector(".markdown-plain")?.textContent).toBe("- a list\n- SLOW item\n\nafter **it**\n\n## Two\n");
  });
});

describe("a deadline timer that the page itself held up", () => {
  it("does not count against a step whose reply came meanwhile", () => {
    const replies: (() => void)[] = [];
    // Replies wait until the test lets them through, as a message queued behind a long task.
    const heldPort: PortMaker = (reply, ready) => {
      const format = createFormatter();
      ready();
      return { post: (request) => replies.push(() => reply(format(request))), end: () => (log.ended += 1) };
    };
    client = createFormatClient(heldPort);
    const deadlines = formatStats.deadlines;
    client.format(1, "# Title\n\nText.\n");
    // The page is busy for 300 ms: the deadline's timer runs only after, late.
    vi.setSystemTime(Date.now() + 300);
    vi.advanceTimersByTime(formatBudgetMs);
    expect(formatStats.deadlines).toBe(deadlines);
    // The reply that came meanwhile is heard, and the steps go on.
    for (let i = 0; i < 20 && replies.length > 0; i++) replies.shift()!();
    expect(client.snapshot(1)?.plainFrom).toBeNull();
    expect(formatStats.deadlines).toBe(deadlines);
    expect(log.ended).toBe(0);
  });
});

describe("the worker's steps", () => {
  it("are each bounded: a window of the split or a few blocks' trees, and together make the whole answer", () => {
    const format = createFormatter();
    const long = ordinaryAnswer(40_000);
    const replies: FormatReply[] = [];
    for (let id = 1; id < 1000; id++) {
      replies.push(format({ id, key: 7, content: long, plainAt: Infinity }));
      if (!replies[replies.length - 1].more) break;
    }
    const last = replies[replies.length - 1];
    expect(last.more).toBe(false);
    const sources = replies.flatMap((reply) => reply.done.map((block) => block.source));
    expect(sources.join("") + last.tail!.source).toBe(long);
    for (const reply of replies) expect(reply.done.reduce((sum, block) => sum + block.source.length, 0)).toBeLessThan(4096 + 16 * 1024);
  });
});
