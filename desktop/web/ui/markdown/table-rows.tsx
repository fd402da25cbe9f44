// A top-level GitHub table rendered row by row, so that a growing table parses only
// the row still growing. A body row's elements depend only on the row's own text and
// on the delimiter row (which fixes the columns and their alignment), so each row is
// parsed under the real delimiter row with a stand-in header of as many cells, and its
// elements are kept: a later chunk, and the same table once finished and rendered as
// a finished block, reuse them. The result is the whole table's render, element for
// element; text after the table (a blank line, the next block's first partial line)
// renders on its own, as it does after the table in the whole text.
import type { Components } from "react-markdown";
import { Fragment, type ReactElement, type ReactNode } from "react";
import { blockCap } from "./markdown-limits";
import { blockParser, streamStats } from "./block-split";
import { markdownElements, renderMarkdown } from "./markdown-elements";

function Children({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}

function Nothing() {
  return null;
}

/** A stand-in table around one body row renders only that row's `tr`. */
const bodyRowElements: Components = { ...markdownElements, table: Children, thead: Nothing, tbody: Children };
/** The header and delimiter rows alone render only the header's `tr`. */
const headRowElements: Components = { ...markdownElements, table: Children, thead: Children };
const TableWrap = markdownElements.table!;

function parseToElements(source: string, components: Components): ReactElement {
  streamStats.markdownChars += source.length;
  streamStats.largestMarkdown = Math.max(streamStats.largestMarkdown, source.length);
  return renderMarkdown(source, components);
}

/** The number of columns when `head` (a header and a delimiter row) is a table on its own, else 0. */
function blocksOf(text: string) {
  streamStats.charsParsed += text.length;
  return blockParser.parse(text).children;
}

function columnsOf(head: string): number {
  const blocks = blocksOf(head);
  const table = blocks[0];
  return blocks.length === 1 && table.type === "table" ? table.align?.length ?? 0 : 0;
}

/** True when `line` continues a table whose first rows are `standIn`, rather than ending it. */
function isBodyRow(standIn: string, line: string): boolean {
  const blocks = blocksOf(standIn + line);
  const table = blocks[0];
  return blocks.length === 1 && table.type === "table" && table.children.length === 2;
}

interface RowCache {
  /** The stand-in header and the real delimiter row the rows were parsed under. */
  standIn: string;
  chars: number;
  /** Complete lines: the row's elements, or null for a line that is not a row. */
  rows: Map<string, ReactElement | null>;
}

// One table at a time streams; the cache holds the rows of the last one, so the
// finished block that replaces the streaming tail finds them. It is dropped when a
// table with other columns comes, or when it holds more than a table block may.
let cache: RowCache = { standIn: "", chars: 0, rows: new Map() };

function cacheFor(standIn: string): RowCache {
  if (cache.standIn !== standIn || cache.chars > 2 * blockCap) cache = { standIn, chars: 0, rows: new Map() };
  return cache;
}

function rowOf(standIn: string, line: string): ReactElement | null {
  return isBodyRow(standIn, line) ? parseToElements(standIn + line, bodyRowElements) : null;
}

interface Head {
  /** The stand-in header row and the real delimiter row, under which the body rows are parsed. */
  standIn: string;
  /** The header row's elements. */
  row: ReactElement;
}

/** Header and delimiter rows seen lately, with what they give (null when they are not a table's). */
const heads = new Map<string, Head | null>();

function headOf(head: string, delimiter: string): Head | null {
  let known = heads.get(head);
  if (known === undefined) {
    if (heads.size > 64) heads.clear();
    const columns = columnsOf(head);
    known = columns === 0 ? null : { standIn: "|a".repeat(columns) + "|\n" + delimiter + "\n", row: parseToElements(head, headRowElements) };
    heads.set(head, known);
  }
  return known;
}

/**
 * The table at the start of `source` rendered row by row, then whatever follows it, or
 * null when `source` does not start with a table whose header and delimiter rows are
 * complete lines. With `seenOnly`, also null unless every row was parsed before: a
 * table rendered at once is cheaper parsed whole.
 */
export function renderTableRows(source: string, seenOnly = false): ReactElement | null {
  const headerEnd = source.indexOf("\n");
  const delimiterEnd = headerEnd < 0 ? -1 : source.indexOf("\n", headerEnd + 1);
  if (delimiterEnd < 0) return null;
  if (!delimiterRow.test(source.slice(headerEnd + 1, delimiterEnd))) return null;
  const headSource = source.slice(0, delimiterEnd);
  if (seenOnly && !heads.get(headSource)) return null;
  const head = headOf(headSource, source.slice(headerEnd + 1, delimiterEnd));
  if (!head) return null;
  const standIn = head.standIn;
  const known = cacheFor(standIn);
  const rows: ReactElement[] = [];
  let at = delimiterEnd + 1;
  while (at < source.length) {
    const newline = source.indexOf("\n", at);
    const complete = newline >= 0;
    const line = source.slice(at, complete ? newline : source.length);
    // A blank line ends the table.
    if (!notBlank.test(line)) break;
    let row: ReactElement | null | undefined = complete ? known.rows.get(line) : undefined;
    if (row === undefined) {
      if (seenOnly) return null;
      row = rowOf(standIn, line);
      if (complete) {
        known.rows.set(line, row);
        known.chars += line.length;
      }
    }
    if (!row) break;
    rows.push(<Fragment key={rows.length}>{row}</Fragment>);
    at = complete ? newline + 1 : source.length;
  }
  const rest = source.slice(at);
  return (
    <>
      <TableWrap>
        <thead>{head.row}</thead>
        {rows.length > 0 ? <tbody>{rows}</tbody> : null}
      </TableWrap>
      {notBlank.test(rest) ? "\n" : null}
      {notBlank.test(rest) ? renderMarkdown(rest) : null}
    </>
  );
}

const notBlank = /[^ \t\r\n]/;
/** What a delimiter row may hold: most blocks are told apart from a table without a parse. */
const delimiterRow = /^[ \t\r|:-]*-[ \t\r|:-]*$/;
