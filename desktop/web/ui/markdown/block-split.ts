// Splits a growing answer into its top-level Markdown blocks so that each chunk
// re-parses only the last block. Every block before the last is final once a
// later block has begun (chunks only append), except where a later line can
// change an earlier block: link reference definitions and footnotes. Text that
// may hold either is rendered whole from then on.
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";

const parser = unified().use(remarkParse).use(remarkGfm).freeze();

/** Counters the streaming contract tests and the benchmark read. */
export const streamStats = { tailParses: 0, blocksParsed: 0, blocksRendered: 0, messagesRendered: 0 };

export function resetStreamStats(): void {
  streamStats.tailParses = 0;
  streamStats.blocksParsed = 0;
  streamStats.blocksRendered = 0;
  streamStats.messagesRendered = 0;
}

// "]:" may end a definition's label, "[^" opens a footnote reference or definition.
const needsWholeText = /\]:|\[\^/;

function lineStart(text: string, offset: number): number {
  return text.lastIndexOf("\n", offset - 1) + 1;
}

export interface BlockSplit {
  /** Sources of the finished blocks, each from the start of its first line. */
  done: readonly string[];
  /** The last block's source (may be blank). */
  tail: string;
  /** True when the tail holds a block. */
  tailHasBlock: boolean;
  /** True when the text must be rendered whole. */
  whole: boolean;
}

export class BlockSplitter {
  private source = "";
  private done: string[] = [];
  private tailStart = 0;
  private tailHasBlock = false;
  private whole = false;

  update(content: string): BlockSplit {
    if (content !== this.source) this.advance(content);
    return { done: this.done, tail: this.source.slice(this.tailStart), tailHasBlock: this.tailHasBlock, whole: this.whole };
  }

  private advance(content: string): void {
    if (!content.startsWith(this.source)) {
      // Not a continuation (a regenerated or replaced answer): start over.
      this.done = [];
      this.tailStart = 0;
      this.tailHasBlock = false;
      this.whole = false;
    }
    this.source = content;
    if (this.whole) return;
    const tail = content.slice(this.tailStart);
    if (needsWholeText.test(tail)) {
      this.whole = true;
      return;
    }
    const blocks = parser.parse(tail).children;
    streamStats.tailParses += 1;
    streamStats.blocksParsed += blocks.length;
    this.tailHasBlock = blocks.length > 0;
    if (blocks.length < 2) return;
    const starts = blocks.map((block) => lineStart(tail, block.position?.start.offset ?? 0));
    const finished = this.done.slice();
    for (let i = 0; i < starts.length - 1; i += 1) finished.push(tail.slice(starts[i], starts[i + 1]));
    this.done = finished;
    this.tailStart += starts[starts.length - 1];
  }
}
