// The page's side of formatting. Each answer's text goes to the formatting worker one step
// at a time, one request in flight, and the answer's formatted state is published once a
// step finishes it. A step that does not come back within `formatBudgetMs` ends the worker
// (a new one starts at the next request). A busy machine can make an ordinary step late, so
// the answer is tried once more, its steps up to that point given `lenientBudgetMs`; late
// again, it is plain text from the first block without a tree, for the rest of the answer's
// life: the point is remembered by the text before it, so the same answer streamed, finished
// or opened again stops there too.
import { wholeCap } from "../markdown-limits";
import { formatBudgetMs, lenientBudgetMs, startBudgetMs } from "./format-limits";
import type { FormatReply, FormatRequest, FormattedBlock } from "./format-protocol";

export interface FormatPort {
  post(request: FormatRequest): void;
  /** Stops the worker at once, whatever it is doing. */
  end(): void;
}

/** Makes a port whose replies go to `reply`; `ready` is called once it can work (at once, or
 * when the worker has started). */
export type PortMaker = (reply: (reply: FormatReply) => void, ready: () => void) => FormatPort;

export interface Clock {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
  now(): number;
}

const pageClock: Clock = {
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

/** A deadline timer that fires this much later than it was due means the page itself was
 * busy: the worker's reply may be waiting behind it, so the timer looks again shortly. */
const lateTimerMs = 20;
const lateLooks = 3;

/** An answer's text as formatted. The finished blocks come first; then either the last block,
 * or plain text from `plainFrom`, or (instead of them all) the whole text as one block. */
export interface FormattedAnswer {
  /** The text it was formatted from. */
  content: string;
  done: readonly FormattedBlock[];
  tail: FormattedBlock | null;
  plainFrom: number | null;
  whole: FormattedBlock | null;
}

interface Entry {
  key: number;
  /** The newest text asked for. */
  wanted: string;
  /** The text of the request in flight, when there is one. */
  asked: string | null;
  done: FormattedBlock[];
  snapshot: FormattedAnswer | null;
  /** Plain text from here on (`Infinity`: none known). */
  plainAt: number;
  /** The text before the point where plain text starts, once the worker or a deadline has
   * said so: a text that goes on from it needs no worker. */
  plainPrefix: string | null;
  listeners: Set<() => void>;
  /** Characters of the finished blocks given back. */
  doneChars: number;
  /** After a late step: steps are lenient until the blocks given back pass this offset. */
  lenientUntil: number;
}

/** Counters the tests and the benchmarks read. */
export const formatStats = { requests: 0, deadlines: 0, plainBlocks: [] as string[] };

/** Texts that ran out of time: each up to its plain point and a little past it (the block
 * that was late, or its start), so that only the same text shares the decision; a few, bounded. */
const timedOut: { text: string; at: number }[] = [];
const timedOutKept = 32;
/** Characters past the plain point that a text must share to be plain there too. */
const lateBlockChars = 1024;

function knownPlainAt(content: string): number {
  for (const { text, at } of timedOut) if (content.startsWith(text)) return at;
  return Infinity;
}

export interface FormatClient {
  /** Asks for `content` to be formatted as answer `key` (nothing new when it already is, or is on its way). */
  format(key: number, content: string): void;
  snapshot(key: number): FormattedAnswer | null;
  subscribe(key: number, listener: () => void): () => void;
  release(key: number): void;
  /** The last snapshot made for exactly this text, by any answer. */
  finished(content: string): FormattedAnswer | null;
}

/** Snapshots of whole texts kept so that another view of the same text (the finished answer
 * after the streamed one, its static markup) starts formatted. */
const finishedKept = 24;

export function createFormatClient(makePort: PortMaker, clock: Clock = pageClock): FormatClient {
  const entries = new Map<number, Entry>();
  const queue: number[] = [];
  const finished = new Map<string, FormattedAnswer>();
  let port: FormatPort | null = null;
  let portReady = false;
  /** Counts the ports made: a late word from an ended one is not heard. */
  let portGeneration = 0;
  let inFlight: { id: number; key: number; budget: number; timer: unknown; due: number; looks: number } | null = null;

  /** Times the step in flight: `ms` from now. */
  const arm = (ms: number) => {
    clock.clearTimeout(inFlight!.timer);
    inFlight!.due = clock.now() + ms;
    inFlight!.timer = clock.setTimeout(onTimer, ms);
  };

  const onTimer = () => {
    // Late because the page was busy: the reply may have come meanwhile; look again after it
    // (a few times: a worker that is stuck must not be waited for as long as the page is busy).
    if (clock.now() - inFlight!.due > lateTimerMs && inFlight!.looks < lateLooks) {
      inFlight!.looks += 1;
      arm(lateTimerMs);
    } else onDeadline();
  };
  let nextId = 1;
  let pumping = false;

  const publish = (entry: Entry, snapshot: FormattedAnswer) => {
    entry.snapshot = snapshot;
    finished.delete(snapshot.content);
    finished.set(snapshot.content, snapshot);
    if (finished.size > finishedKept) finished.delete(finished.keys().next().value!);
    for (const listener of [...entry.listeners]) listener();
  };

  /** What an answer past its plain point shows: its finished blocks before it, then plain text. */
  const plainSnapshot = (entry: Entry, plainFrom: number): FormattedAnswer => {
    let at = 0;
    let count = 0;
    while (count < entry.done.length && at + entry.done[count].source.length <= plainFrom) at += entry.done[count++].source.length;
    return { content: entry.wanted, done: entry.done.slice(0, count), tail: null, plainFrom: at, whole: null };
  };

  const onReply = (reply: FormatReply) => {
    if (!inFlight || reply.id !== inFlight.id) return;
    clock.clearTimeout(inFlight.timer);
    inFlight = null;
    const entry = entries.get(reply.key);
    if (entry) {
      if (reply.restart) {
        entry.done = [];
        entry.doneChars = 0;
      }
      entry.done.push(...reply.done);
      for (const block of reply.done) entry.doneChars += block.source.length;
      const asked = entry.asked!;
      entry.asked = null;
      if (reply.more) queue.unshift(entry.key);
      else {
        publish(entry, { content: asked, done: entry.done.slice(), tail: reply.tail, plainFrom: reply.plainFrom, whole: reply.whole });
        if (reply.plainFrom !== null) entry.plainPrefix = asked.slice(0, reply.plainFrom);
        if (entry.wanted !== asked) queue.push(entry.key);
      }
    }
    pump();
  };

  const onDeadline = () => {
    const key = inFlight!.key;
    inFlight = null;
    formatStats.deadlines += 1;
    port?.end();
    port = null;
    portReady = false;
    portGeneration += 1;
    const entry = entries.get(key);
    if (entry && entry.doneChars > entry.lenientUntil) {
      // Once more, from the start (the new worker has no split of it), leniently up to here.
      entry.lenientUntil = entry.doneChars;
      entry.asked = null;
      queue.unshift(key);
    } else if (entry) {
      // Plain from the first block the worker had not given back.
      const at = entry.doneChars;
      const text = entry.asked!;
      entry.asked = null;
      entry.plainAt = at;
      entry.plainPrefix = text.slice(0, at);
      formatStats.plainBlocks.push(text.slice(at, at + 200));
      timedOut.unshift({ text: text.slice(0, at + lateBlockChars), at });
      if (timedOut.length > timedOutKept) timedOut.pop();
      publish(entry, plainSnapshot(entry, at));
    }
    pump();
  };

  const pump = () => {
    // A port that replies at once would otherwise recurse once per step.
    if (pumping) return;
    pumping = true;
    while (!inFlight && queue.length > 0) {
      const key = queue.shift()!;
      const entry = entries.get(key);
      if (!entry || entry.asked !== null) continue;
      const prefix = entry.plainPrefix;
      // Past its plain point the answer needs no worker (a short text may still turn whole).
      if (prefix !== null && (entry.wanted.length > wholeCap || entry.plainAt === prefix.length) && entry.wanted.startsWith(prefix)) {
        publish(entry, plainSnapshot(entry, prefix.length));
        continue;
      }
      entry.asked = entry.wanted;
      const id = nextId++;
      if (!port) {
        const generation = ++portGeneration;
        port = makePort(onReply, () => {
          if (generation !== portGeneration) return;
          portReady = true;
          // The step waiting for the start is timed from now.
          if (inFlight) arm(inFlight.budget);
        });
      }
      const budget = entry.doneChars <= entry.lenientUntil ? lenientBudgetMs : formatBudgetMs;
      inFlight = { id, key, budget, timer: undefined, due: 0, looks: 0 };
      arm(portReady ? budget : startBudgetMs);
      formatStats.requests += 1;
      port.post({ id, key, content: entry.wanted, plainAt: entry.plainAt });
    }
    pumping = false;
  };

  return {
    format(key, content) {
      let entry = entries.get(key);
      if (!entry) {
        entry = { key, wanted: content, asked: null, done: [], snapshot: null, plainAt: knownPlainAt(content), plainPrefix: null, listeners: new Set(), doneChars: 0, lenientUntil: -1 };
        entries.set(key, entry);
        // Made under the same remembered plain point, if any: it stands for this text.
        const known = finished.get(content);
        if (known) {
          entry.snapshot = known;
          return;
        }
      } else if (entry.wanted === content) return;
      else if (entry.plainPrefix !== null && !content.startsWith(entry.plainPrefix)) {
        // A replaced text: whatever was decided for the old one does not hold (the worker's
        // split starts over by itself).
        entry.plainAt = knownPlainAt(content);
        entry.plainPrefix = null;
        entry.lenientUntil = -1;
      }
      entry.wanted = content;
      if (entry.asked === null && !queue.includes(key)) queue.push(key);
      pump();
    },
    snapshot: (key) => entries.get(key)?.snapshot ?? null,
    subscribe(key, listener) {
      const entry = entries.get(key);
      entry?.listeners.add(listener);
      return () => entry?.listeners.delete(listener);
    },
    release(key) {
      entries.delete(key);
    },
    finished: (content) => finished.get(content) ?? null,
  };
}
