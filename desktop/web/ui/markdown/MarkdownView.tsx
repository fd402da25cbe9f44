// The displayed body of an answer. A streaming answer grows at its end, so the
// finished top-level blocks render once and stay memoised; each chunk parses
// and renders only the last block, and a growing code block highlights only
// itself. Text with definitions or footnotes, and a finished text, are rendered whole.
import { Fragment, memo, useRef } from "react";
import { BlockSplitter, streamStats } from "./block-split";
import { renderMarkdown } from "./markdown-elements";

export interface MarkdownViewProps {
  content: string;
  /** The text is final (a finished answer): rendered whole, parsed once. */
  settled?: boolean;
}

const MarkdownBlock = memo(function MarkdownBlock({ source }: { source: string }) {
  streamStats.blocksRendered += 1;
  return renderMarkdown(source);
});

export const MarkdownView = memo(function MarkdownView({ content, settled = false }: MarkdownViewProps) {
  const splitter = useRef<BlockSplitter | null>(null);
  if (settled) {
    return (
      <div className="markdown">
        <MarkdownBlock source={content} />
      </div>
    );
  }
  splitter.current ??= new BlockSplitter();
  const split = splitter.current.update(content);
  if (split.whole) {
    return (
      <div className="markdown">
        <MarkdownBlock source={content} />
      </div>
    );
  }
  return (
    <div className="markdown">
      {split.done.map((source, index) => (
        <Fragment key={index}>
          {index > 0 ? "\n" : null}
          <MarkdownBlock source={source} />
        </Fragment>
      ))}
      {split.done.length > 0 && split.tailHasBlock ? "\n" : null}
      <MarkdownBlock key="tail" source={split.tail} />
    </div>
  );
});
