// The cheap form of text that is too large or too deeply structured to render as
// Markdown: its characters as they are, line breaks kept, in slices of whole lines
// (a very long line is cut) that are blocks of their own, so that a growing text
// re-renders and lays out again only its last slice. Text past `shownCap` of the
// answer is left out with a note; the message's Copy action still copies it.
import { memo } from "react";
import { useLanguage } from "../component-language";
import { shownCap } from "./markdown-limits";

const sliceSize = 16 * 1024;

const PlainSlice = memo(function PlainSlice({ text }: { text: string }) {
  return <div className="markdown-plain-slice">{text}</div>;
});

/** Slices of at most `sliceSize` characters, each ending before a line break where there is one. */
export function plainSlices(text: string, length: number): string[] {
  const slices: string[] = [];
  for (let at = 0; at < length; ) {
    if (length - at <= sliceSize) {
      slices.push(text.slice(at, length));
      break;
    }
    const newline = text.lastIndexOf("\n", at + sliceSize);
    if (newline >= at) {
      slices.push(text.slice(at, newline));
      at = newline + 1;
    } else {
      slices.push(text.slice(at, at + sliceSize));
      at += sliceSize;
    }
  }
  return slices;
}

export interface PlainTextProps {
  text: string;
  /** Where the text starts in the answer, for the shown limit. */
  offset: number;
}

export const PlainText = memo(function PlainText({ text, offset }: PlainTextProps) {
  const { t } = useLanguage();
  const shown = Math.max(0, Math.min(text.length, shownCap - offset));
  const slices = plainSlices(text, shown);
  return (
    <div className="markdown-plain">
      {slices.map((slice, index) => (
        <PlainSlice key={index} text={slice} />
      ))}
      {shown < text.length ? <p className="markdown-cut">{t("chat.answerCut", { n: text.length - shown })}</p> : null}
    </div>
  );
});
