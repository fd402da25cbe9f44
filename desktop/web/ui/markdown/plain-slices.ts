// Cuts plain text into slices of whole lines that are blocks of their own on the
// page, so that a growing text lays out again only its last, short slice. A line
// longer than a short slice still stays whole up to `lineCap`, where it is cut. A
// growing text keeps the slices it already has: every slice but the last depends
// only on characters that never change once they have arrived, so a chunk cuts
// only from the last slice's start.

/** A slice ends at the last line break within this many characters, where there is one. */
export const sliceSize = 2 * 1024;
/** The longest line kept whole. */
export const lineCap = 16 * 1024;

/** Counters the streaming contract tests read. */
export const sliceStats = { charsScanned: 0 };

export interface PlainSlices {
  /** The text the slices were cut from (its first `length` characters). */
  readonly text: string;
  readonly length: number;
  /** The slices; all but the last are final. */
  readonly slices: readonly string[];
  /** Where the last slice and the one before it start. */
  readonly lastStart: number;
  readonly lastFinalStart: number;
}

export const noSlices: PlainSlices = { text: "", length: 0, slices: [], lastStart: 0, lastFinalStart: 0 };

/** True when `text` is the text `known` was cut from, grown at its end. */
function continues(known: PlainSlices, text: string, length: number): boolean {
  if (known.slices.length < 2 || length < known.length) return false;
  if (text === known.text) return true;
  // The first and the last final slice are compared (each at most `lineCap`): an answer
  // that is replaced rather than extended differs there, and the check stays bounded.
  return text.startsWith(known.slices[0]) && text.startsWith(known.slices[known.slices.length - 2], known.lastFinalStart);
}

/**
 * The slices of `text`'s first `length` characters, each ending before a line break where
 * there is one. Given the slices of an earlier, shorter form of the same text, only the
 * part from its last slice on is cut again.
 */
export function cutPlainSlices(text: string, length: number, known: PlainSlices = noSlices): PlainSlices {
  const resume = continues(known, text, length);
  const slices = resume ? known.slices.slice(0, -1) : [];
  let at = resume ? known.lastStart : 0;
  let lastStart = at;
  let lastFinalStart = resume ? known.lastFinalStart : 0;
  while (at < length) {
    if (at !== lastStart) lastFinalStart = lastStart;
    lastStart = at;
    let end = length;
    if (length - at > sliceSize) {
      sliceStats.charsScanned += sliceSize;
      end = text.lastIndexOf("\n", at + sliceSize);
      if (end < at) {
        // No line break near: the line runs on, kept whole up to `lineCap`.
        const rest = text.slice(at + sliceSize, Math.min(length, at + lineCap + 1));
        sliceStats.charsScanned += rest.length;
        const newline = rest.indexOf("\n");
        if (newline >= 0) end = at + sliceSize + newline;
        else end = length - at > lineCap ? -1 : length;
      }
    } else {
      sliceStats.charsScanned += length - at;
    }
    if (end === length) {
      slices.push(text.slice(at, length));
      break;
    }
    if (end < 0) {
      slices.push(text.slice(at, at + lineCap));
      at += lineCap;
    } else {
      slices.push(text.slice(at, end));
      at = end + 1;
    }
  }
  return { text, length, slices, lastStart, lastFinalStart };
}
