// Text a tool will use, shown so that it cannot pretend to be something else:
// invisible and direction-changing characters appear as marks such as
// ⟨U+202E⟩, and the whole value sits in its own left-to-right isolate, so
// nothing in it can reorder the text around it. Commands also show long runs
// of blanks and blank lines by their count, and isolate each word.
import type { ReactNode } from "react";
import { shownPieces, type ShownPiece } from "../../engine/approval/hidden-text";
import { useLanguage } from "../lang/language";
import type { Translate } from "../shared/translate-type";

function markText(piece: Exclude<ShownPiece, { kind: "text" }>, t: Translate): string {
  if (piece.kind === "mark") return "⟨" + piece.code + (piece.n > 1 ? " ×" + piece.n : "") + "⟩";
  if (piece.kind === "blanks") return "⟨" + t("approval.blanks", { n: piece.n }) + "⟩";
  return "⟨" + t("approval.blankLines", { n: piece.n }) + "⟩";
}

/** The shown form as one plain text, for tooltips. */
export function shownString(text: string, t: Translate, compress = false): string {
  return shownPieces(text, compress)
    .map((piece) => (piece.kind === "text" ? piece.text : markText(piece, t)))
    .join("");
}

// A command's words each in their own left-to-right isolate, so that words
// in a right-to-left script keep their order (source before destination).
function isolatedWords(text: string, key: number): ReactNode[] {
  return text.split(/([ \t\r\n]+)/).map((part, k) =>
    part === "" || /^[ \t\r\n]+$/.test(part) ? part : (
      <bdi key={key + "." + k} dir="ltr">
        {part}
      </bdi>
    ),
  );
}

export function ShownText({ text, compress = false, className }: { text: string; compress?: boolean; className?: string }) {
  const { t } = useLanguage();
  return (
    <bdi dir="ltr" className={className ? "shown-text " + className : "shown-text"}>
      {shownPieces(text, compress).map((piece, i) =>
        piece.kind === "text" ? (
          compress ? isolatedWords(piece.text, i) : piece.text
        ) : (
          <span key={i} className={"shown-mark is-" + piece.kind}>
            {markText(piece, t)}
          </span>
        ),
      )}
    </bdi>
  );
}
