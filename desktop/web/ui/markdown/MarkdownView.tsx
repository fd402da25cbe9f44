// The displayed body of an answer. The text is split into its top-level blocks and each block
// parsed in the formatting worker (see `format/`); here the finished trees become elements. A
// streaming answer grows at its end, so the finished blocks render once and stay memoised,
// and a burst of them renders over several tasks; each chunk renders only the last block.
// Whatever the text, the page's work stays bounded: a block the worker cannot parse in time,
// a block past the parser's limits and the blocks past the answer's element bound show as
// plain text.
import { Fragment, memo, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { streamStats } from "./block-split";
import { treeElements } from "./markdown-elements";
import { PlainText } from "./plain-text";
import { pacedCount, pacing, type Paced } from "./render-pace";
import { answerElementCap } from "./format/format-limits";
import type { FormattedAnswer } from "./format/format-client";
import type { FormattedBlock } from "./format/format-protocol";
import { useFormattedAnswer } from "./format/use-formatted-answer";

export interface MarkdownViewProps {
  content: string;
  /** Renders a burst of finished blocks over several tasks (for an answer still streaming). */
  paced?: boolean;
}

const MarkdownBlock = memo(function MarkdownBlock({ block, offset }: { block: FormattedBlock; offset: number }) {
  streamStats.blocksRendered += 1;
  if (!block.tree) return <PlainText text={block.source} offset={offset} />;
  streamStats.markdownChars += block.source.length;
  streamStats.largestMarkdown = Math.max(streamStats.largestMarkdown, block.source.length);
  return treeElements(block.tree);
});

/** Finished blocks rendered together: a chunk re-renders the last group only. */
const groupSize = 64;

interface BlockGroupProps {
  blocks: readonly FormattedBlock[];
  /** Where the group's first block starts in the answer. */
  offset: number;
  /** True for the answer's first group, whose first block has no line break before it. */
  first: boolean;
}

const BlockGroup = memo(function BlockGroup({ blocks, offset, first }: BlockGroupProps) {
  streamStats.blocksListed += blocks.length;
  let at = offset;
  return blocks.map((block, index) => {
    const blockOffset = at;
    at += block.source.length;
    return (
      <Fragment key={index}>
        {index > 0 || !first ? "\n" : null}
        <MarkdownBlock block={block} offset={blockOffset} />
      </Fragment>
    );
  });
});

interface Group {
  blocks: readonly FormattedBlock[];
  offset: number;
}

interface Groups {
  /** The first finished block the groups were cut for (another when the answer starts over). */
  first: FormattedBlock | undefined;
  full: Group[];
}

const endOf = (group: Group | undefined) => (group ? group.offset + group.blocks.reduce((sum, block) => sum + block.source.length, 0) : 0);

/** The first `count` finished blocks in groups; full groups are kept from earlier renders, so they stay memoised. */
function groupsOf(done: readonly FormattedBlock[], count: number, known: Groups): Group[] {
  if (known.first !== done[0]) {
    known.first = done[0];
    known.full = [];
  }
  const full = known.full;
  while (full.length > Math.floor(count / groupSize)) full.pop();
  while (full.length < Math.floor(count / groupSize)) {
    const from = full.length * groupSize;
    full.push({ blocks: done.slice(from, from + groupSize), offset: endOf(full[full.length - 1]) });
  }
  const groups = full.slice();
  const from = full.length * groupSize;
  if (count > from) groups.push({ blocks: done.slice(from, count), offset: endOf(full[full.length - 1]) });
  return groups;
}

interface Bounded {
  first: FormattedBlock | undefined;
  /** Blocks counted, and the elements they make. */
  counted: number;
  elements: number;
  /** The first block past the element bound, or the count of blocks when none is. */
  within: number;
}

/** How many of the finished blocks stay within the answer's element bound (counted once each). */
function withinElements(done: readonly FormattedBlock[], known: Bounded): number {
  if (known.first !== done[0] || known.counted > done.length) Object.assign(known, { first: done[0], counted: 0, elements: 0, within: Infinity });
  for (; known.counted < done.length && known.within === Infinity; known.counted += 1) {
    known.elements += done[known.counted].elements;
    if (known.elements > answerElementCap) known.within = known.counted;
  }
  return Math.min(known.within, done.length);
}

export interface FormattedViewProps {
  answer: FormattedAnswer | null;
  /** The answer's text now (it may have grown past what `answer` was formatted from). */
  content: string;
  paced?: boolean;
}

/** An answer's elements from its formatted blocks. */
export function FormattedView({ answer, content, paced = false }: FormattedViewProps) {
  const fullGroups = useRef<Groups>({ first: undefined, full: [] });
  const shown = useRef<Paced>({ first: undefined, count: 0 });
  const bounded = useRef<Bounded>({ first: undefined, counted: 0, elements: 0, within: Infinity });
  const [, setStep] = useState(0);
  const done = answer?.done ?? [];
  const within = withinElements(done, bounded.current);
  const count = paced && !answer?.whole ? pacedCount(done.slice(0, within), shown.current) : within;
  // Until every finished block is on the page, the text after them waits too.
  const pending = count < within;
  useLayoutEffect(() => {
    if (pending) return pacing.schedule(() => flushSync(() => setStep((step) => step + 1)));
  });
  if (!answer) return <div className="markdown" />;
  if (answer.whole) {
    return (
      <div className="markdown">
        <MarkdownBlock block={answer.whole} offset={0} />
      </div>
    );
  }
  const groups = groupsOf(done, count, fullGroups.current);
  const offset = endOf(groups[groups.length - 1]);
  let plainFrom = within < done.length ? offset : answer.plainFrom;
  const tail = plainFrom === null ? answer.tail : null;
  if (tail && bounded.current.elements + tail.elements > answerElementCap) plainFrom = offset;
  const tailHasBlock = !!tail && /[^ \t\r\n]/.test(tail.source);
  const plain = plainFrom === null ? "" : content.slice(plainFrom);
  return (
    <div className="markdown">
      {groups.map((group, index) => (
        <BlockGroup key={index} blocks={group.blocks} offset={group.offset} first={index === 0} />
      ))}
      {pending ? null : (
        <>
          {count > 0 && (tailHasBlock || plain) ? "\n" : null}
          {plain ? (
            <PlainText key="plain" text={plain} offset={plainFrom!} />
          ) : tail ? (
            <MarkdownBlock key="tail" block={tail} offset={offset} />
          ) : null}
        </>
      )}
    </div>
  );
}

export const MarkdownView = memo(function MarkdownView({ content, paced = false }: MarkdownViewProps) {
  const answer = useFormattedAnswer(content);
  return <FormattedView answer={answer} content={content} paced={paced} />;
});
