// Splits a growing answer into its top-level Markdown blocks so that each chunk
// re-parses only the last block. A block is finished only when a later block has
// begun on a complete line: a partial line such as "#", "***", ">" or "2" may
// still become anything, while a block that a complete line has closed never
// opens again (lazy continuation, setext underlines and list items all attach to
// the last block). Link reference definitions and footnotes are the exception:
// a later line changes earlier blocks, so text that may hold either is rendered
// whole while it is small.
//
// The work per answer is bounded: the boundaries are found with a block-level
// parse (no inline constructs, so nothing in it backtracks) over windows of at
// most `blockCap` characters, and the text from a block that is larger than that,
// that starts past `markdownCap` or that holds a line nested too deep to parse
// cheaply, is shown as plain text. A table's parse grows faster than its text, so a
// table that starts the last block is not parsed again per chunk: each new line is
// checked once for being a row, and a table of more than `tableCellCap` cells or
// `tableColumnCap` columns is plain text too.
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import { blockCap, firstTooDeepLine, markdownCap, tableCellCap, tableColumnCap, wholeCap } from "./markdown-limits";

const inlineConstructs = [
  "attention",
  "autolink",
  "characterEscape",
  "characterReference",
  "codeText",
  "hardBreakEscape",
  "htmlText",
  "labelEnd",
  "labelStartImage",
  "labelStartLink",
  "strikethrough",
  "wwwAutolink",
  "protocolAutolink",
  "emailAutolink",
  "gfmFootnoteCall",
  "gfmPotentialFootnoteCall",
  "tasklistCheck",
];

function blockLevelOnly(this: { data: (key: string) => unknown }) {
  const extensions = (this.data("micromarkExtensions") ?? []) as unknown[];
  extensions.push({ disable: { null: inlineConstructs } });
}

/** Parses blocks only: what each line starts or continues, with no inline constructs. */
export const blockParser = unified().use(remarkParse).use(remarkGfm).use(blockLevelOnly).freeze();

/** Counters the streaming contract tests and the benchmarks read. */
export const streamStats = {
  tailParses: 0,
  blocksParsed: 0,
  blocksRendered: 0,
  /** Finished blocks whose element the view built again (a memoised block then renders nothing). */
  blocksListed: 0,
  messagesRendered: 0,
  /** Characters the splitter parsed. */
  charsParsed: 0,
  /** Characters rendered as Markdown, and the largest text rendered so at once. */
  markdownChars: 0,
  largestMarkdown: 0,
};

export function resetStreamStats(): void {
  streamStats.tailParses = 0;
  streamStats.blocksParsed = 0;
  streamStats.blocksRendered = 0;
  streamStats.blocksListed = 0;
  streamStats.messagesRendered = 0;
  streamStats.charsParsed = 0;
  streamStats.markdownChars = 0;
  streamStats.largestMarkdown = 0;
}

/** A parse counted in the stats. */
function parseBlocks(text: string) {
  streamStats.charsParsed += text.length;
  return blockParser.parse(text).children;
}

/** What a delimiter row may hold: most blocks are told apart from a table without a parse. */
const delimiterRow = /^[ \t\r|:-]*-[ \t\r|:-]*$/;
const tableStandIns = new Map<string, TableStandIn | null>();
const delimiterCell = { left: ":-", center: ":-:", right: "-:" };

export interface TableStandIn {
  /**
   * A header row of as many cells as the table's and the shortest delimiter row with its
   * alignment: a line is a body row after them exactly when it is one in the table, and
   * parses to the same row.
   */
  text: string;
  columns: number;
}

/** The stand-in for the table whose header and delimiter rows are `head` (without the line break after it), or null when they make none. */
export function tableStandIn(head: string): TableStandIn | null {
  const delimiterStart = head.indexOf("\n") + 1;
  if (delimiterStart === 0 || !delimiterRow.test(head.slice(delimiterStart))) return null;
  let standIn = tableStandIns.get(head);
  if (standIn === undefined) {
    if (tableStandIns.size > 64) tableStandIns.clear();
    const blocks = parseBlocks(head);
    const table = blocks[0];
    standIn = null;
    if (blocks.length === 1 && table.type === "table") {
      const align = table.align ?? [];
      const text = "|a".repeat(align.length) + "|\n|" + align.map((side) => (side ? delimiterCell[side] : "-")).join("|") + "|\n";
      standIn = { text, columns: align.length };
    }
    tableStandIns.set(head, standIn);
  }
  return standIn;
}

/** True when `line` continues the table that `standIn` stands for, rather than ending it. */
export function isTableRow(standIn: TableStandIn, line: string): boolean {
  if (!notBlank.test(line)) return false;
  const blocks = parseBlocks(standIn.text + line);
  const table = blocks[0];
  return blocks.length === 1 && table.type === "table" && table.children.length === 2;
}

// "]:" may end a definition's label, "[^" opens a footnote reference or definition.
const needsWholeText = /\]:|\[\^/;
const notBlank = /[^ \t\r\n]/;

function lineStart(text: string, offset: number): number {
  return text.lastIndexOf("\n", offset - 1) + 1;
}

const fencedStart = /^[ \t]*(?:`{3}|~{3})/;

/**
 * Offsets (in `window`) of the lines where its top-level blocks start. The parser
 * reads the block after an indented code block as if it could interrupt a
 * paragraph (a list from "2." or with an empty first item is then not a list),
 * so such a pair counts as one block: it renders only together as it does in the
 * whole answer.
 */
function blockStarts(window: string): number[] {
  streamStats.tailParses += 1;
  streamStats.charsParsed += window.length;
  const blocks = blockParser.parse(window).children;
  streamStats.blocksParsed += blocks.length;
  const starts: number[] = [];
  let afterIndentedCode = false;
  for (const block of blocks) {
    const start = lineStart(window, block.position?.start.offset ?? 0);
    if (!afterIndentedCode) starts.push(start);
    afterIndentedCode = block.type === "code" && !fencedStart.test(window.slice(start, start + 64));
  }
  return starts;
}

/** The size of a first window: a step parses about this much unless one block is larger. */
const firstWindow = 4 * 1024;

/** What the splitter's state depends on lies within this prefix: past it, everything is plain text. */
const settledPrefix = markdownCap + 2 * blockCap;

/**
 * True when `content` is `source` grown at its end. Bounded: the prefix that decides the
 * blocks is compared whole, the rest (plain text, which checks its own slices) by its end.
 */
function continues(content: string, source: string): boolean {
  if (content.length < source.length) return false;
  if (source.length <= settledPrefix) return content.startsWith(source);
  const end = Math.max(settledPrefix, source.length - 1024);
  return content.startsWith(source.slice(0, settledPrefix)) && content.startsWith(source.slice(end), end);
}

export interface BlockSplit {
  /** Sources of the finished blocks, each from the start of its first line (the array grows in place). */
  done: readonly string[];
  /** The last block's source (may be blank); empty once the plain text has begun. */
  tail: string;
  /** True when the tail holds a block. */
  tailHasBlock: boolean;
  /** The text shown as plain text after the blocks (empty when there is none). */
  plain: string;
  /** True when the text must be rendered whole. */
  whole: boolean;
  /** True when complete lines are left to split (the call's window budget ran out). */
  unsplit: boolean;
}

export class BlockSplitter {
  /** Blocks starting at or past `cap` are plain text. */
  private readonly cap: number;
  /** True when the last update stopped with complete lines left to split. */
  private unsplit = false;
  /** Windows parsed so far (a formatting step that parsed one does nothing more). */
  splits = 0;
  /** The next window's size: small, so that a step stays short, and wider while one block fills it. */
  private windowChars = firstWindow;

  constructor(plainAt = markdownCap) {
    this.cap = Math.min(markdownCap, plainAt);
  }

  private source = "";
  private done: string[] = [];
  private tailStart = 0;
  private plainFrom: number | null = null;
  private mayNeedWhole = false;
  /** The end of the last complete line. */
  private completeEnd = 0;
  /** The table the tail starts with: its rows are checked line by line, each once, rather than parsed again per chunk. */
  private table: { start: number; standIn: TableStandIn | null; rows: number; rowsEnd: number; ended: boolean } | null = null;

  /** Splits the text `content` adds, at most `windows` windows of it (the rest at the next call). */
  update(content: string, windows = Infinity): BlockSplit {
    if (content !== this.source || this.unsplit) this.unsplit = this.advance(content, windows);
    const unsplit = this.unsplit;
    const whole = this.mayNeedWhole && content.length <= wholeCap;
    if (this.plainFrom !== null) {
      return { done: this.done, tail: "", tailHasBlock: false, plain: content.slice(this.plainFrom), whole, unsplit: false };
    }
    const tail = content.slice(this.tailStart);
    return { done: this.done, tail, tailHasBlock: notBlank.test(tail), plain: "", whole, unsplit };
  }

  /** True when it stopped with complete lines left to split. */
  private advance(content: string, windows: number): boolean {
    if (!continues(content, this.source)) {
      // Not a continuation (a regenerated or replaced answer): start over.
      this.source = "";
      this.done = [];
      this.tailStart = 0;
      this.plainFrom = null;
      this.mayNeedWhole = false;
      this.completeEnd = 0;
      this.table = null;
      this.windowChars = firstWindow;
    }
    // Look at the new text with one character before it, so a marker cut between chunks is seen.
    if (!this.mayNeedWhole) this.mayNeedWhole = needsWholeText.test(content.slice(Math.max(0, this.source.length - 1)));
    // Only the new text is searched, so a very long line costs nothing per chunk.
    const added = content.slice(this.source.length).lastIndexOf("\n");
    if (added >= 0) this.completeEnd = this.source.length + added + 1;
    this.source = content;
    const completeEnd = this.completeEnd;
    for (let used = 0; this.plainFrom === null && completeEnd > this.tailStart; used += 1) {
      if (used === windows) return true;
      let windowEnd = completeEnd;
      const size = this.windowChars;
      if (windowEnd - this.tailStart > size) windowEnd = content.lastIndexOf("\n", this.tailStart + size - 1) + 1;
      if (windowEnd <= this.tailStart) {
        if (size < blockCap) {
          this.windowChars = Math.min(blockCap, size * 4);
          continue;
        }
        // One complete line longer than a block may be.
        this.plainFrom = this.tailStart;
        return false;
      }
      const window = content.slice(this.tailStart, windowEnd);
      this.splits += 1;
      const deep = firstTooDeepLine(window);
      if (deep) {
        // Plain text from the block that holds that line on; the parse sees the line cut to the limit.
        const starts = blockStarts(window.slice(0, deep.start) + deep.cutLine + "\n");
        this.finish(window, starts);
        this.plainFrom ??= this.tailStart;
        return false;
      }
      // A table's rows end at the first line that is not one; only the text from there is parsed.
      const rowsEnd = this.tableRowsEnd(content, windowEnd) - this.tailStart;
      const table = rowsEnd >= 0 ? this.table : null;
      if (table && (table.standIn!.columns > tableColumnCap || table.rows * table.standIn!.columns > tableCellCap)) {
        // A table of too many cells or columns: plain text from it on, as a block too large.
        this.plainFrom = this.tailStart;
        return false;
      }
      const starts =
        rowsEnd < 0 ? blockStarts(window) : [0, ...(rowsEnd < window.length ? blockStarts(window.slice(rowsEnd)).map((start) => start + rowsEnd) : [])];
      if (starts.length < 2) {
        if (windowEnd < completeEnd && size < blockCap) {
          // The block goes on past this window: a wider one, in the next step.
          this.windowChars = Math.min(blockCap, size * 4);
          continue;
        }
        // A full window that is still one block: too large to render as Markdown.
        if (windowEnd < completeEnd) this.plainFrom = this.tailStart;
        return false;
      }
      this.windowChars = firstWindow;
      this.finish(window, starts);
      if (windowEnd === completeEnd) return false;
    }
    return false;
  }

  /**
   * Where the rows of the table that starts the tail end, up to `windowEnd` (a line's
   * end), or -1 when the tail does not start with a table.
   */
  private tableRowsEnd(content: string, windowEnd: number): number {
    if (this.table?.start !== this.tailStart) {
      const headerEnd = content.indexOf("\n", this.tailStart);
      const delimiterEnd = headerEnd < 0 || headerEnd + 1 >= windowEnd ? -1 : content.indexOf("\n", headerEnd + 1);
      if (delimiterEnd < 0 || delimiterEnd >= windowEnd) return -1;
      const standIn = tableStandIn(content.slice(this.tailStart, delimiterEnd));
      this.table = { start: this.tailStart, standIn, rows: 1, rowsEnd: delimiterEnd + 1, ended: false };
    }
    const table = this.table;
    if (table.standIn === null) return -1;
    while (!table.ended && table.rowsEnd < windowEnd) {
      const newline = content.indexOf("\n", table.rowsEnd);
      if (isTableRow(table.standIn, content.slice(table.rowsEnd, newline))) {
        table.rowsEnd = newline + 1;
        table.rows += 1;
      } else table.ended = true;
    }
    return table.rowsEnd;
  }

  /** Finishes every block of `window` but the last, which becomes the tail. */
  private finish(window: string, starts: readonly number[]): void {
    if (starts.length === 0) return;
    const base = this.tailStart;
    // Appended in place: a chunk costs the blocks it finishes, not all the finished ones.
    for (let i = 0; i < starts.length - 1; i += 1) {
      if (base + starts[i] >= this.cap) {
        this.plainFrom = base + starts[i];
        return;
      }
      this.done.push(window.slice(starts[i], starts[i + 1]));
    }
    this.tailStart = base + starts[starts.length - 1];
    if (this.tailStart >= this.cap) this.plainFrom = this.tailStart;
  }
}
