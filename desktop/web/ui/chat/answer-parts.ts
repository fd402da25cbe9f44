// A very long answer is shelved in parts, each built only near the view like a whole answer:
// its head, which holds everything formatted and the start of the plain text, then the rest of
// the shown plain text in pieces of whole lines. Opening it at its end builds and lays out the
// last piece, not the megabyte above it. The parts together draw what the whole answer draws:
// plain text is cut into blocks of whole lines anyway, and a line longer than a short slice
// always starts a block of its own, so a part that starts on a line changes nothing shown.
import { blockCap, markdownCap, shownCap } from "../markdown/markdown-limits";

/** Answers longer than this are shelved in parts. */
export const partedAnswerChars = 256 * 1024;
/** About this many characters of plain text to a part. */
export const partChars = 64 * 1024;

/** Past this offset the splitter shows everything as plain text; the last window that can
 * still find a formatted block ends before it. */
const lastFormattedWindowEnd = markdownCap + blockCap;
/** The splitter's decisions depend on nothing past this offset. */
const decidedPrefix = markdownCap + 2 * blockCap;

export interface AnswerPart {
  /** Where the part starts and ends in the answer; the line break between two parts belongs to neither. */
  start: number;
  end: number;
  /** True for the head, drawn as an answer of its own; the others are plain text. */
  head: boolean;
}

/**
 * The parts of `content`, or null when it is drawn whole. The head ends at a line break past
 * the prefix that decides what is formatted, and after a complete line that ends past the
 * last window that may hold a formatted block, so splitting the head alone decides exactly
 * what splitting the whole answer does. The last part runs to the answer's end (past the
 * shown limit, for the note that says how much is left out).
 */
export function answerParts(content: string): AnswerPart[] | null {
  if (content.length <= partedAnswerChars) return null;
  let cut = content.indexOf("\n", decidedPrefix);
  if (cut >= 0 && content.lastIndexOf("\n", cut - 1) < lastFormattedWindowEnd) cut = content.indexOf("\n", cut + 1);
  const shownEnd = Math.min(content.length, shownCap);
  if (cut < 0 || cut >= shownEnd) return null;
  const parts: AnswerPart[] = [{ start: 0, end: cut, head: true }];
  let start = cut + 1;
  while (start + partChars < shownEnd) {
    let end = content.lastIndexOf("\n", start + partChars);
    if (end <= start) end = content.indexOf("\n", start + partChars);
    if (end < 0 || end >= shownEnd) break;
    parts.push({ start, end, head: false });
    start = end + 1;
  }
  parts.push({ start, end: content.length, head: false });
  return parts;
}
