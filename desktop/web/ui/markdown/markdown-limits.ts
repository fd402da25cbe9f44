// Limits that keep the Markdown parser's work per answer linear. The parser
// (micromark) takes time that grows with the square of the nesting depth of a
// line's containers, of the length of emphasis runs (each pair nests once more)
// and of the number of emphasis runs in one paragraph. One linear scan here
// finds text past those limits; such a block is shown as plain text instead.

/** The largest block rendered as Markdown; also the largest text the splitter parses at once. */
export const blockCap = 16 * 1024;
/** Blocks starting past this offset are shown as plain text. */
export const markdownCap = 48 * 1024;
/** The largest text with definitions or footnotes that is rendered whole. */
export const wholeCap = 16 * 1024;
/** Plain text past this offset of an answer is left out (the Copy action still copies it). */
export const shownCap = 1024 * 1024;

/** Cells of one table (its rows times its columns): a table's parse and page grow faster than its text. */
export const tableCellCap = 2500;
/** Columns of one table: a growing row is parsed again per chunk, with the table's header. */
export const tableColumnCap = 64;

/** Nested containers (quotes and list items) on one line. */
export const depthCap = 16;
/** One run of emphasis or bracket characters. */
export const runCap = 32;
/** Runs of emphasis characters in one paragraph: unmatched ones cost the parser about the
 * square of their number, and a streamed paragraph is parsed again at every chunk. */
export const runsPerParagraphCap = 400;
/** Closing brackets in one paragraph: each may start a link destination that is read to the paragraph's end. */
export const bracketsPerParagraphCap = 256;

const thematicBreakPattern = /^[ \t>]*([-*_])(?:[ \t]*\1){2,}[ \t]*$/;

/** A rule of ordinary length ("***", "- - -"); a very long one still costs the parser dearly. */
function isRule(line: string): boolean {
  return line.length <= 256 && thematicBreakPattern.test(line);
}
const fence = /^(`{3,}|~{3,})/;

interface LineShape {
  /** Containers opened or continued by markers on this line, with its indentation. */
  depth: number;
  /** Where the line's content starts after its markers and indentation. */
  contentStart: number;
  /** True when the line opens a new paragraph of its own (a marker, heading or table row). */
  startsParagraph: boolean;
  /** Where the line's markers past `depthCap` begin (the line's length when there are none). */
  cut: number;
}

function isSpace(code: number): boolean {
  return code === 32 || code === 9;
}

function shapeOf(line: string): LineShape {
  let i = 0;
  let markers = 0;
  let indent = 0;
  let cut = line.length;
  for (;;) {
    let columns = 0;
    while (i < line.length && isSpace(line.charCodeAt(i))) {
      columns += line.charCodeAt(i) === 9 ? 4 : 1;
      i += 1;
    }
    const c = line[i];
    let end = -1;
    if (c === ">") end = i + 1;
    else if ((c === "-" || c === "+" || c === "*") && (i + 1 === line.length || isSpace(line.charCodeAt(i + 1)))) end = i + 1;
    else if (c >= "0" && c <= "9") {
      let j = i;
      while (j < line.length && j - i < 9 && line[j] >= "0" && line[j] <= "9") j += 1;
      if ((line[j] === "." || line[j] === ")") && (j + 1 === line.length || isSpace(line.charCodeAt(j + 1)))) end = j + 1;
    }
    if (end < 0) {
      const depth = markers === 0 ? 0 : markers + Math.floor(indent / 2);
      return { depth, contentStart: i, startsParagraph: markers > 0 || c === "#" || c === "|", cut: depth > depthCap ? cut : line.length };
    }
    // Indentation before the first marker nests the line in earlier list items.
    if (markers === 0) indent = columns;
    if (markers === Math.max(0, depthCap - Math.floor(indent / 2))) cut = i;
    markers += 1;
    i = end;
  }
}

export interface TooDeepLine {
  start: number;
  end: number;
  /** The line cut before its containers past the limit, so that it parses cheaply in their place. */
  cutLine: string;
}

/** The first line (outside fenced code) nested deeper than `depthCap`, if any. */
export function firstTooDeepLine(text: string): TooDeepLine | null {
  let fenceMark = "";
  for (let start = 0; start < text.length; ) {
    const newline = text.indexOf("\n", start);
    const end = newline < 0 ? text.length : newline;
    const line = text.slice(start, end);
    const shape = shapeOf(line);
    const opener = fence.exec(line.slice(shape.contentStart));
    if (fenceMark) {
      if (opener && opener[1][0] === fenceMark[0] && opener[1].length >= fenceMark.length) fenceMark = "";
    } else if (opener) {
      fenceMark = opener[1];
    } else if (shape.depth > depthCap && !isRule(line)) {
      return { start, end, cutLine: line.slice(0, shape.cut) + "x" };
    }
    start = end + 1;
  }
  return null;
}

/** True when the parser's work on `source` stays linear in its length. */
export function withinMarkdownLimits(source: string): boolean {
  if (source.length > blockCap) return false;
  let fenceMark = "";
  let runsInParagraph = 0;
  let bracketsInParagraph = 0;
  for (let start = 0; start < source.length; ) {
    const newline = source.indexOf("\n", start);
    const end = newline < 0 ? source.length : newline;
    const line = source.slice(start, end);
    start = end + 1;
    const shape = shapeOf(line);
    const opener = fence.exec(line.slice(shape.contentStart));
    if (fenceMark) {
      if (opener && opener[1][0] === fenceMark[0] && opener[1].length >= fenceMark.length) fenceMark = "";
      continue;
    }
    if (opener) {
      fenceMark = opener[1];
      continue;
    }
    if (isRule(line)) continue;
    if (shape.depth > depthCap) return false;
    if (shape.startsParagraph || shape.contentStart === line.length) {
      runsInParagraph = 0;
      bracketsInParagraph = 0;
    }
    for (let i = shape.contentStart; i < line.length; ) {
      const c = line[i];
      if (c === "]") bracketsInParagraph += 1;
      if (bracketsInParagraph > bracketsPerParagraphCap) return false;
      if (c !== "*" && c !== "_" && c !== "[") {
        i += 1;
        continue;
      }
      let j = i + 1;
      while (j < line.length && line[j] === c) j += 1;
      if (j - i > runCap) return false;
      if (c !== "[") runsInParagraph += 1;
      if (runsInParagraph > runsPerParagraphCap) return false;
      i = j;
    }
  }
  return true;
}
