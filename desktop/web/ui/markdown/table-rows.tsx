// A top-level GitHub table rendered row by row, so that a growing table parses only
// the row still growing. A body row's elements depend only on the row's own text and
// on the table's columns and their alignment, so each row is parsed under stand-in
// header and delimiter rows of the same columns (see `tableStandIn`), and its elements
// are kept: a later chunk, and the same table once finished and rendered as a finished
// block, reuse them. The result is the whole table's render, element for
// element; text after the table (a blank line, the next block's first partial line)
// renders on its own, as it does after the table in the whole text.
import type { Components } from "react-markdown";
import { Fragment, type ReactElement, type ReactNode } from "react";
import { blockCap } from "./markdown-limits";
import { isTableRow, streamStats, tableStandIn, type TableStandIn } from "./block-split";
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

/** Counts the answer's own characters, `shown`; the stand-in rows cost a bounded amount per cell. */
function parseToElements(source: string, components: Components, shown: number): ReactElement {
  streamStats.markdownChars += shown;
  streamStats.largestMarkdown = Math.max(streamStats.largestMarkdown, shown);
  return renderMarkdown(source, components);
}

interface RowCache {
  /** The stand-in rows the rows were parsed under. */
  standIn: string;
  chars: number;
  /** Complete lines: the row's elements, or null for a line that is not a row. */
  rows: Map<string, ReactElement | null>;
}

// One table at a time streams; the cache holds the rows of the last one, so the
// finished block that replaces the streaming tail finds them. It is dropped when another
// table comes (other columns, or a first row it does not hold: tables of the same columns
// would otherwise pile up, each row's elements kept long after its answer has gone), or
// when it holds more than a table block may.
let cache: RowCache = { standIn: "", chars: 0, rows: new Map() };

/** Whether the kept rows are those of the table with these columns and this first row (any
 * first row, while the table has no complete one). */
function keeps(standIn: string, firstRow: string | null): boolean {
  return cache.standIn === standIn && (firstRow === null || cache.rows.has(firstRow));
}

function cacheFor(standIn: string, firstRow: string | null): RowCache {
  if (!keeps(standIn, firstRow) || cache.chars > 2 * blockCap) cache = { standIn, chars: 0, rows: new Map() };
  return cache;
}

function rowOf(standIn: TableStandIn, line: string): ReactElement | null {
  return isTableRow(standIn, line) ? parseToElements(standIn.text + line, bodyRowElements, line.length) : null;
}

/** Header rows seen lately, by their header and delimiter rows. */
const headRows = new Map<string, ReactElement>();

function headRowOf(head: string): ReactElement {
  let row = headRows.get(head);
  if (!row) {
    if (headRows.size > 64) headRows.clear();
    row = parseToElements(head, headRowElements, head.length);
    headRows.set(head, row);
  }
  return row;
}

/**
 * The table at the start of `source` rendered row by row, then whatever follows it, or
 * null when `source` does not start with a table whose header and delimiter rows are
 * complete lines. With `seenOnly`, also null unless the table is the one whose rows were
 * kept as it grew: a table rendered at once is cheaper parsed whole.
 */
export function renderTableRows(source: string, seenOnly = false): ReactElement | null {
  const headerEnd = source.indexOf("\n");
  const delimiterEnd = headerEnd < 0 ? -1 : source.indexOf("\n", headerEnd + 1);
  if (delimiterEnd < 0) return null;
  const head = source.slice(0, delimiterEnd);
  if (seenOnly && !headRows.has(head)) return null;
  const standIn = tableStandIn(head);
  if (standIn === null) return null;
  const firstEnd = source.indexOf("\n", delimiterEnd + 1);
  const firstRow = firstEnd < 0 ? null : source.slice(delimiterEnd + 1, firstEnd);
  // A finished table that is not the one that grew (a stored answer drawn again) is parsed
  // whole, and leaves the kept rows to the table growing meanwhile.
  if (seenOnly && (firstRow === null || !keeps(standIn.text, firstRow))) return null;
  const known = cacheFor(standIn.text, firstRow);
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
        <thead>{headRowOf(head)}</thead>
        {rows.length > 0 ? <tbody>{rows}</tbody> : null}
      </TableWrap>
      {notBlank.test(rest) ? "\n" : null}
      {notBlank.test(rest) ? renderMarkdown(rest) : null}
    </>
  );
}

const notBlank = /[^ \t\r\n]/;
