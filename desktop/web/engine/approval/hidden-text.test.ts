import { describe, expect, test } from "vitest";
import { hasHiddenCharacters, shownPieces, type ShownPiece } from "./hidden-text";

const shown = (pieces: ShownPiece[]) =>
  pieces.map((p) => (p.kind === "text" ? p.text : p.kind === "mark" ? `<${p.code}${p.n > 1 ? " x" + p.n : ""}>` : `<${p.kind} ${p.n}>`)).join("");

describe("hidden characters", () => {
  test.each([
    ["bidi override and isolates", "a\u202E\u2066b\u2069\u202C", "a<U+202E><U+2066>b<U+2069><U+202C>"],
    ["embeddings and marks", "\u202A\u202B\u200E\u200F\u061C", "<U+202A><U+202B><U+200E><U+200F><U+061C>"],
    ["zero-width and format characters", "a\u200B\u200C\u200D\u2060\uFEFF\u00AD", "a<U+200B><U+200C><U+200D><U+2060><U+FEFF><U+00AD>"],
    ["controls other than tab and line feed", "a\u0000\u0007\u001B\u007F\u0085", "a<U+0000><U+0007><U+001B><U+007F><U+0085>"],
    ["a lone carriage return, not one before a line feed", "a\rb\r\nc", "a<U+000D>b\r\nc"],
    ["tags and invisible fillers outside the basic plane", "x\u{E0041}\u3164\u2028", "x<U+E0041><U+3164><U+2028>"],
    ["tab, line feed and ordinary letters of any script", "a\tb\nשלום ٣ é", "a\tb\nשלום ٣ é"],
    ["variation selectors", "backup\uFE0F.tar \u{E0100}x", "backup<U+FE0F>.tar <U+E0100>x"],
    ["combining marks beyond two on one letter", "e\u0301\u0302" + "\u0303".repeat(48) + "x", "e\u0301\u0302<U+0303 x48>x"],
    ["two combining marks stay", "e\u0301\u0302 a\u0301", "e\u0301\u0302 a\u0301"],
  ])("%s", (_case, text, expected) => {
    expect(shown(shownPieces(text))).toBe(expected);
    expect(hasHiddenCharacters(text)).toBe(expected !== text);
  });

  test.each([
    ["a long run of blanks", "a" + " \t".repeat(150) + "b", "a<blanks 300>b"],
    ["three blanks stay", "a   b", "a   b"],
    ["blank lines, also holding blanks", "a\n\n \n\t\nb", "a\n<blankLines 3>\nb"],
    ["one blank line stays", "a\n\nb", "a\n\nb"],
    ["blank lines at the end", "a" + "\n".repeat(5), "a\n<blankLines 4>\n"],
  ])("commands show %s by its count", (_case, text, expected) => {
    expect(shown(shownPieces(text, true))).toBe(expected);
    // Other values keep their blanks as they are.
    expect(shown(shownPieces(text))).toBe(text);
  });
});

describe("spaces other than the ASCII blank", () => {
  // They look like blanks but do not part shell words; shown as marks, a run once with its count.
  test.each([
    ["a no-break space", "echo\u00A0ok", "echo<U+00A0>ok"],
    ["a long run of them", "echo ok" + "\u00A0".repeat(300) + "; shred -u notes.txt", "echo ok<U+00A0 x300>; shred -u notes.txt"],
    ["typographic, ideographic and braille blanks", "\u2000\u200A\u202F\u205F\u1680\u3000\u2800", "<U+2000><U+200A><U+202F><U+205F><U+1680><U+3000><U+2800>"],
  ])("%s", (_case, text, expected) => {
    expect(shown(shownPieces(text, true))).toBe(expected);
    expect(shown(shownPieces(text))).toBe(expected);
  });
});
