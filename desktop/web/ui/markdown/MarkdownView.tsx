// The displayed body of an answer. A streaming answer grows at its end, so the
// finished top-level blocks render once and stay memoised; each chunk parses
// and renders only the last block, and a growing code block highlights only
// itself, and a growing table parses only its new rows. Text with definitions
// or footnotes is rendered whole while it is small. Whatever the text, the
// parser's work stays linear: what is past the limits shows as plain text.
import { Fragment, memo, useRef } from "react";
import { BlockSplitter, streamStats } from "./block-split";
import { renderMarkdown } from "./markdown-elements";
import { withinMarkdownLimits } from "./markdown-limits";
import { PlainText } from "./plain-text";
import { renderTableRows } from "./table-rows";

export interface MarkdownViewProps {
  content: string;
}

interface MarkdownBlockProps {
  source: string;
  offset: number;
  /** True for a whole text, whose definitions and footnotes reach into every block. */
  whole?: boolean;
}

const MarkdownBlock = memo(function MarkdownBlock({ source, offset, whole = false }: MarkdownBlockProps) {
  streamStats.blocksRendered += 1;
  if (!withinMarkdownLimits(source)) return <PlainText text={source} offset={offset} />;
  // A block that is a table parses only the rows it has not seen.
  const table = whole ? null : renderTableRows(source);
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
        <MarkdownBlock source={source} offset={blockOffset} />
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

/** The finished blocks in groups; full groups are kept from earlier renders, so they stay memoised. */
function groupsOf(done: readonly string[], known: Groups): Group[] {
  if (known.done !== done) {
    known.done = done;
    known.full = [];
  }
  const full = known.full;
  while (full.length < Math.floor(done.length / groupSize)) {
    const from = full.length * groupSize;
    full.push({ sources: done.slice(from, from + groupSize), offset: endOf(full[full.length - 1]) });
  }
  const groups = full.slice();
  const from = full.length * groupSize;
  if (done.length > from) groups.push({ sources: done.slice(from), offset: endOf(full[full.length - 1]) });
  return groups;
}

export const MarkdownView = memo(function MarkdownView({ content }: MarkdownViewProps) {
  const splitter = useRef<BlockSplitter | null>(null);
  const fullGroups = useRef<Groups>({ done: [], full: [] });
  splitter.current ??= new BlockSplitter();
  const split = splitter.current.update(content);
  if (split.whole) {
    return (
      <div className="markdown">
        <MarkdownBlock source={content} offset={0} whole />
      </div>
    );
  }
  const groups = groupsOf(split.done, fullGroups.current);
  const offset = endOf(groups[groups.length - 1]);
  const rest = split.plain || split.tail;
  return (
    <div className="markdown">
      {groups.map((group, index) => (
        <BlockGroup key={index} sources={group.sources} offset={group.offset} first={index === 0} />
      ))}
      {split.done.length > 0 && (split.tailHasBlock || split.plain) ? "\n" : null}
      {split.plain ? <PlainText key="plain" text={split.plain} offset={offset} /> : <MarkdownBlock key="tail" source={rest} offset={offset} />}
    </div>
  );
});
