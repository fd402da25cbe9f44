// The worker's side of formatting: for each answer a block splitter kept between steps, and
// one step per request, so that each request is a bounded piece of work that the page can
// time, and one that runs out of time names its blocks: a window of the split, or the trees
// of a few short finished blocks (one, when it is long), or the last block's.
// The same module runs in-process where there is no worker (tests, jsdom).
import { BlockSplitter } from "../block-split";
import { withinMarkdownLimits } from "../markdown-limits";
import { markdownTreeCounted } from "../markdown-tree";
import { stepChars } from "./format-limits";
import type { FormatReply, FormatRequest, FormattedBlock } from "./format-protocol";

interface Answer {
  splitter: BlockSplitter;
  plainAt: number;
  /** The splitter's array of finished blocks that `sent` counts in. */
  done: readonly string[];
  sent: number;
}

/** Answers kept at once; one dropped starts over at its next request. */
const keptAnswers = 16;

export function formattedBlock(source: string): FormattedBlock {
  if (!withinMarkdownLimits(source)) return { source, tree: null, elements: 0 };
  const { tree, elements } = markdownTreeCounted(source);
  return { source, tree, elements };
}

export function createFormatter(): (request: FormatRequest) => FormatReply {
  const answers = new Map<number, Answer>();
  return ({ id, key, content, plainAt }) => {
    let answer = answers.get(key);
    if (answer) answers.delete(key);
    if (!answer || answer.plainAt !== plainAt) answer = { splitter: new BlockSplitter(plainAt), plainAt, done: [], sent: 0 };
    answers.set(key, answer);
    if (answers.size > keptAnswers) answers.delete(answers.keys().next().value!);
    const splits = answer.splitter.splits;
    const split = answer.splitter.update(content, 1);
    // A step that parsed a window of the split makes no tree besides.
    const splitNow = answer.splitter.splits !== splits;
    const restart = split.done !== answer.done || answer.sent === 0;
    if (split.done !== answer.done) {
      answer.done = split.done;
      answer.sent = 0;
    }
    const done: FormattedBlock[] = [];
    if (!split.whole && !splitNow) {
      // Short blocks go together (a step per block would make thousands of round trips).
      for (let chars = 0; answer.sent < split.done.length && (done.length === 0 || chars + split.done[answer.sent].length <= stepChars); answer.sent += 1) {
        chars += split.done[answer.sent].length;
        done.push(formattedBlock(split.done[answer.sent]));
      }
    }
    const more = split.unsplit || (!split.whole && answer.sent < split.done.length) || (splitNow && (split.whole || split.plain === ""));
    const reply: FormatReply = { id, key, restart, done, more, tail: null, plainFrom: null, whole: null };
    if (more) return reply;
    if (split.whole) reply.whole = formattedBlock(content);
    else if (split.plain) reply.plainFrom = content.length - split.plain.length;
    else reply.tail = formattedBlock(split.tail);
    return reply;
  };
}
