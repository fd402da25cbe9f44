// The displayed body of an answer. A streaming answer grows at its end, so the
// finished top-level blocks render once and stay memoised; each chunk parses
// and renders only the last block, and a growing code block highlights only
// itself. Text with definitions or footnotes is rendered whole while it is
// small. Whatever the text, the parser's work stays linear: what is past the
// limits shows as plain text.
import { Fragment, memo, useRef } from "react";
import { BlockSplitter, streamStats } from "./block-split";
import { renderMarkdown } from "./markdown-elements";
import { withinMarkdownLimits } from "./markdown-limits";
import { PlainText } from "./plain-text";

export interface MarkdownViewProps {
  content: string;
}

const MarkdownBlock = memo(function MarkdownBlock({ source, offset }: { source: string; offset: number }) {
  streamStats.blocksRendered += 1;
  if (!withinMarkdownLimits(source)) return <PlainText text={source} offset={offset} />;
  streamStats.markdownChars += source.length;
  streamStats.largestMarkdown = Math.max(streamStats.largestMarkdown, source.length);
  return renderMarkdown(source);
});

export const MarkdownView = memo(function MarkdownView({ content }: MarkdownViewProps) {
  const splitter = useRef<BlockSplitter | null>(null);
  splitter.current ??= new BlockSplitter();
  const split = splitter.current.update(content);
  if (split.whole) {
    return (
      <div className="markdown">
        <MarkdownBlock source={content} offset={0} />
      </div>
    );
  }
  let offset = 0;
  const blocks = split.done.map((source, index) => {
    const at = offset;
    offset += source.length;
    return (
      <Fragment key={index}>
        {index > 0 ? "\n" : null}
        <MarkdownBlock source={source} offset={at} />
      </Fragment>
    );
  });
  const rest = split.plain || split.tail;
  return (
    <div className="markdown">
      {blocks}
      {split.done.length > 0 && (split.tailHasBlock || split.plain) ? "\n" : null}
      {split.plain ? <PlainText key="plain" text={split.plain} offset={offset} /> : <MarkdownBlock key="tail" source={rest} offset={offset} />}
    </div>
  );
});
