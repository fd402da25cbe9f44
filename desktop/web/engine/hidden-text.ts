// Characters that change how text is displayed or cannot be seen: bidirectional
// embeddings, overrides and isolates, zero-width and other format characters,
// and control characters other than tab and line feed. Text a tool will use is
// shown with these as visible marks, so what the user reads is what runs; the
// text itself is never changed.

export type ShownPiece =
  | { kind: "text"; text: string }
  /** A hidden character, named by its code point: "U+202E". */
  | { kind: "mark"; code: string }
  /** A run of blanks (spaces and tabs) shown by its length. */
  | { kind: "blanks"; n: number }
  /** A run of blank lines shown by its count. */
  | { kind: "blankLines"; n: number };

// Blank runs and blank-line runs at least this long are compressed.
export const blankRunMin = 4;
export const blankLineRunMin = 2;

// Invisible fillers that are neither controls nor format characters.
const invisibleFillers: ReadonlySet<number> = new Set([0x034f, 0x115f, 0x1160, 0x3164, 0xffa0, 0x2028, 0x2029]);
const controlOrFormat = /[\p{Cc}\p{Cf}]/u;

/** True for a code point shown as a mark. A carriage return before a line feed
 * is part of the line break and is not. */
export function isHiddenAt(text: string, i: number): boolean {
  const cp = text.codePointAt(i)!;
  if (cp === 0x09 || cp === 0x0a) return false;
  if (cp === 0x0d) return text.charCodeAt(i + 1) !== 0x0a;
  if (invisibleFillers.has(cp)) return true;
  if (cp < 0x80) return cp < 0x20 || cp === 0x7f;
  return controlOrFormat.test(String.fromCodePoint(cp));
}

// The same set as one search, for whole file contents: controls but tab, line
// feed and a carriage return before a line feed; format characters; fillers.
const anyHidden = /[^\P{Cc}\t\n\r]|\r(?!\n)|[\p{Cf}\u034F\u115F\u1160\u3164\uFFA0\u2028\u2029]/u;

export function hasHiddenCharacters(text: string): boolean {
  return anyHidden.test(text);
}

export function codeName(cp: number): string {
  return "U+" + cp.toString(16).toUpperCase().padStart(4, "0");
}

const isBlank = (c: string) => c === " " || c === "\t";

/**
 * The pieces in which a text is shown. With `compress` (for commands), runs of
 * blanks and of blank lines are given by their length instead of in full.
 */
export function shownPieces(text: string, compress = false): ShownPiece[] {
  const pieces: ShownPiece[] = [];
  let plain = "";
  const flush = () => {
    if (plain !== "") pieces.push({ kind: "text", text: plain });
    plain = "";
  };
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (compress && c === "\n") {
      // Count the blank lines that follow this line break.
      let j = i + 1;
      let lines = 0;
      for (;;) {
        let k = j;
        while (k < text.length && (isBlank(text[k]) || text[k] === "\r")) k++;
        if (text[k] !== "\n") break;
        lines++;
        j = k + 1;
      }
      if (lines >= blankLineRunMin) {
        plain += "\n";
        flush();
        pieces.push({ kind: "blankLines", n: lines });
        plain += "\n";
        i = j;
        continue;
      }
    }
    if (compress && isBlank(c)) {
      let j = i;
      while (j < text.length && isBlank(text[j])) j++;
      if (j - i >= blankRunMin) {
        flush();
        pieces.push({ kind: "blanks", n: j - i });
      } else plain += text.slice(i, j);
      i = j;
      continue;
    }
    const cp = text.codePointAt(i)!;
    const width = cp > 0xffff ? 2 : 1;
    if (isHiddenAt(text, i)) {
      flush();
      pieces.push({ kind: "mark", code: codeName(cp) });
    } else plain += text.slice(i, i + width);
    i += width;
  }
  flush();
  return pieces;
}
