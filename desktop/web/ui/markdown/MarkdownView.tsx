// The displayed body of an answer. A streaming answer grows at its end, so the
// finished top-level blocks render once and stay memoised; each chunk parses
// and renders only the last block, and a growing code block highlights only
// itself, and a growing table parses only its new rows. Text with definitions
// or footnotes is rendered whole while it is small. Whatever the text, the
// parser's work stays linear: what is past the limits shows as plain text.
import { Fragment, memo, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { BlockSplitter, streamStats } from "./block-split";
import { renderMarkdown } from "./markdown-elements";
import { withinMarkdownLimits } from "./markdown-limits";
import { PlainText } from "./plain-text";
import { pacedCount, pacing, type Paced } from "./render-pace";
import { renderTableRows } from "./table-rows";

export interface MarkdownViewProps {
  content: string;
  /** Renders a burst of finished blocks over several tasks (for an answer still streaming). */
  paced?: boolean;
}

interface MarkdownBlockProps {
  source: string;
  offset: number;
  /** How the text stands: the last block (it may still grow), a finished one, or a whole text. */
  part: "last" | "finished" | "whole";
}

const MarkdownBlock = memo(function MarkdownBlock({ source, offset, part }: MarkdownBlockProps) {
  streamStats.blocksRendered += 1;
  if (!withinMarkdownLimits(source)) return <PlainText text={source} offset={offset} />;
  // A growing table parses only the rows it has not seen, and once finished reuses them.
  // A whole text's definitions and footnotes reach into every block, so it renders at once.
  const table = part === "whole" ? null : renderTableRows(source, part === "finished");
  if (table) return table;
  streamStats.markdownChars += source.length;
  streamStats.largestMarkdown = Math.max(streamStats.largestMarkdown, source.length);
  return renderMarkdown(source);
});

/** Finished blocks rendered together: a chunk re-renders the last group only. */
const groupSize = 64;

interface BlockGroupProps {
  sources: readonly string[];
  /** Where the group's first block starts in the answer. */
  offset: number;
  /** True for the answer's first group, whose first block has no line break before it. */
  first: boolean;
}

const BlockGroup = memo(function BlockGroup({ sources, offset, first }: BlockGroupProps) {
  streamStats.blocksListed += sources.length;
  let at = offset;
  return sources.map((source, index) => {
    const blockOffset = at;
    at += source.length;
    return (
      <Fragment key={index}>
        {index > 0 || !first ? "\n" : null}
        <MarkdownBlock source={source} offset={blockOffset} part="finished" />
      </Fragment>
    );
  });
});

interface Group {
  sources: readonly string[];
  offset: number;
}

interface Groups {
  /** The splitter's array of finished blocks (a new one when it starts over). */
  done: readonly string[];
  full: Group[];
}

const endOf = (group: Group | undefined) => (group ? group.offset + group.sources.reduce((sum, source) => sum + source.length, 0) : 0);

/** The first `count` finished blocks in groups; full groups are kept from earlier renders, so they stay memoised. */
function groupsOf(done: readonly string[], count: number, known: Groups): Group[] {
  if (known.done !== done) {
    known.done = done;
    known.full = [];
  }
  const full = known.full;
  while (full.length < Math.floor(count / groupSize)) {
    const from = full.length * groupSize;
    full.push({ sources: done.slice(from, from + groupSize), offset: endOf(full[full.length - 1]) });
  }
  const groups = full.slice();
  const from = full.length * groupSize;
  if (count > from) groups.push({ sources: done.slice(from, count), offset: endOf(full[full.length - 1]) });
  return groups;
}

export const MarkdownView = memo(function MarkdownView({ content, paced = false }: MarkdownViewProps) {
  const splitter = useRef<BlockSplitter | null>(null);
  const fullGroups = useRef<Groups>({ done: [], full: [] });
  const shown = useRef<Paced>({ done: [], count: 0 });
  const [, setStep] = useState(0);
  splitter.current ??= new BlockSplitter();
  const split = splitter.current.update(content);
  const count = paced && !split.whole ? pacedCount(split.done, shown.current) : split.done.length;
  // Until every finished block is on the page, the text after them waits too.
  const pending = count < split.done.length;
  useLayoutEffect(() => {
    if (pending) return pacing.schedule(() => flushSync(() => setStep((step) => step + 1)));
  });
  if (split.whole) {
    return (
      <div className="markdown">
        <MarkdownBlock source={content} offset={0} part="whole" />
      </div>
    );
  }
  const groups = groupsOf(split.done, count, fullGroups.current);
  const offset = endOf(groups[groups.length - 1]);
  const rest = split.plain || split.tail;
  return (
    <div className="markdown">
      {groups.map((group, index) => (
        <BlockGroup key={index} sources={group.sources} offset={group.offset} first={index === 0} />
      ))}
      {pending ? null : (
        <>
          {split.done.length > 0 && (split.tailHasBlock || split.plain) ? "\n" : null}
          {split.plain ? <PlainText key="plain" text={split.plain} offset={offset} /> : <MarkdownBlock key="tail" source={rest} offset={offset} part="last" />}
        </>
      )}
    </div>
  );
});
