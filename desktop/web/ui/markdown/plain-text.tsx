// The cheap form of text that is too large or too deeply structured to render as
// Markdown: its characters as they are, line breaks kept, in slices of whole lines
// (a very long line is cut) that are blocks of their own, so that a growing text
// cuts, re-renders and lays out again only its last slice. Text past `shownCap` of the
// answer is left out with a note; the message's Copy action still copies it.
import { memo, useRef } from "react";
import { useLanguage } from "../lang/language";
import { shownCap } from "./markdown-limits";
import { cutPlainSlices, noSlices, type PlainSlices } from "./plain-slices";

const PlainSlice = memo(function PlainSlice({ text }: { text: string }) {
  return <div className="markdown-plain-slice">{text}</div>;
});

export interface PlainTextProps {
  text: string;
  /** Where the text starts in the answer, for the shown limit. */
  offset: number;
}

export const PlainText = memo(function PlainText({ text, offset }: PlainTextProps) {
  const { t } = useLanguage();
  const cut = useRef<PlainSlices>(noSlices);
  const shown = Math.max(0, Math.min(text.length, shownCap - offset));
  cut.current = cutPlainSlices(text, shown, cut.current);
  return (
    <div className="markdown-plain">
      {cut.current.slices.map((slice, index) => (
        <PlainSlice key={index} text={slice} />
      ))}
      {shown < text.length ? <p className="markdown-cut">{t("chat.answerCut", { n: text.length - shown })}</p> : null}
    </div>
  );
});
