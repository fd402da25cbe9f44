// Text a tool will use, shown so that it cannot pretend to be something else:
// invisible and direction-changing characters appear as marks such as
// ⟨U+202E⟩, and the whole value sits in its own left-to-right isolate, so
// nothing in it can reorder the text around it. Commands also show long runs
// of blanks and blank lines by their count.
import { shownPieces, type ShownPiece } from "../../engine/hidden-text";
import { useLanguage, type LanguageContextValue } from "../component-language";

type Translate = LanguageContextValue["t"];

function markText(piece: Exclude<ShownPiece, { kind: "text" }>, t: Translate): string {
  if (piece.kind === "mark") return "⟨" + piece.code + "⟩";
  if (piece.kind === "blanks") return "⟨" + t("approval.blanks", { n: piece.n }) + "⟩";
  return "⟨" + t("approval.blankLines", { n: piece.n }) + "⟩";
}

/** The shown form as one plain text, for tooltips. */
export function shownString(text: string, t: Translate, compress = false): string {
  return shownPieces(text, compress)
    .map((piece) => (piece.kind === "text" ? piece.text : markText(piece, t)))
    .join("");
}

export function ShownText({ text, compress = false, className }: { text: string; compress?: boolean; className?: string }) {
  const { t } = useLanguage();
  return (
    <bdi dir="ltr" className={className ? "shown-text " + className : "shown-text"}>
      {shownPieces(text, compress).map((piece, i) =>
        piece.kind === "text" ? (
          piece.text
        ) : (
          <span key={i} className={"shown-mark is-" + piece.kind}>
            {markText(piece, t)}
          </span>
        ),
      )}
    </bdi>
  );
}
