// Characters that change how text is displayed or cannot be seen: bidirectional
// embeddings, overrides and isolates, zero-width and other format characters,
// variation selectors, combining marks stacked beyond two on one character,
// and control characters other than tab and line feed. Text a tool will use is
// shown with these as visible marks, so what the user reads is what runs; the
// text itself is never changed. Spaces other than the ASCII blank and tab are
// shown as marks too (they look like blanks but do not separate shell words),
// and a run of one mark is shown once with its count.

export type ShownPiece =
  | { kind: "text"; text: string }
  /** A hidden character, named by its code point: "U+202E"; `n` of them in a row. */
  | { kind: "mark"; code: string; n: number }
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
const combiningMark = /\p{M}/u;
/** Combining marks beyond this many on one base character are shown as marks. */
export const combiningMarksShown = 2;

const isVariationSelector = (cp: number) => (cp >= 0xfe00 && cp <= 0xfe0f) || (cp >= 0xe0100 && cp <= 0xe01ef);

// Spaces that are not the ASCII blank: no-break, typographic, ideographic and
// the braille blank.
const otherSpaces: ReadonlySet<number> = new Set([0x00a0, 0x1680, 0x202f, 0x205f, 0x3000, 0x2800]);
export const isOtherSpace = (cp: number) => otherSpaces.has(cp) || (cp >= 0x2000 && cp <= 0x200a);

/** True for a code point shown as a mark. A carriage return before a line feed
 * is part of the line break and is not. */
export function isHiddenAt(text: string, i: number): boolean {
  const cp = text.codePointAt(i)!;
  if (cp === 0x09 || cp === 0x0a) return false;
  if (cp === 0x0d) return text.charCodeAt(i + 1) !== 0x0a;
  if (invisibleFillers.has(cp) || isVariationSelector(cp)) return true;
  if (cp < 0x80) return cp < 0x20 || cp === 0x7f;
  return controlOrFormat.test(String.fromCodePoint(cp));
}

// The same set as one search, for whole file contents: controls but tab, line
// feed and a carriage return before a line feed; format characters; fillers.
const anyHidden = /[^\P{Cc}\t\n\r]|\r(?!\n)|[\p{Cf}\u034F\u115F\u1160\u3164\uFFA0\u2028\u2029\uFE00-\uFE0F\u{E0100}-\u{E01EF}]|\p{M}{3}/u;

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
  const mark = (code: string) => {
    const last = pieces[pieces.length - 1];
    if (plain === "" && last?.kind === "mark" && last.code === code) last.n++;
    else {
      flush();
      pieces.push({ kind: "mark", code, n: 1 });
    }
  };
  // Combining marks in a row so far, on the same base character.
  let marks = 0;
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (compress && c === "\n") {
      marks = 0;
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
      marks = 0;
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
    const char = text.slice(i, i + width);
    marks = combiningMark.test(char) ? marks + 1 : 0;
    if (isHiddenAt(text, i) || isOtherSpace(cp) || marks > combiningMarksShown) mark(codeName(cp));
    else plain += char;
    i += width;
  }
  flush();
  return pieces;
}
