// A finished answer's body: static markup placed on the shelf of the message list (which
// empties it while it is far out of view), with one click handler for its copy buttons.
import { createContext, memo, useContext, useLayoutEffect, useMemo, useRef } from "react";
import { useLanguage } from "../component-language";
import type { AnswerShelf } from "./answer-shelf";
import { copyFromStaticAnswer, staticAnswerHtml } from "./static-answer";
import { loadStaticRemoteImage } from "../markdown/remote-image";

export const AnswerShelfContext = createContext<AnswerShelf | null>(null);

export const StaticAnswer = memo(function StaticAnswer({ content }: { content: string }) {
  const { lang } = useLanguage();
  const shelf = useContext(AnswerShelfContext);
  const box = useRef<HTMLDivElement | null>(null);
  const html = useMemo(() => staticAnswerHtml(content, lang), [content, lang]);

  // What this element was last given without the shelf (which comes one render late).
  const drawnAlone = useRef<string | null>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    if (shelf) {
      shelf.place(el, html, drawnAlone.current === html);
      drawnAlone.current = null;
    } else {
      el.innerHTML = html;
      drawnAlone.current = html;
    }
  }, [html, shelf]);

  useLayoutEffect(() => {
    const el = box.current;
    return () => {
      if (el) shelf?.forget(el);
    };
  }, [shelf]);

  return (
    <div
      className="markdown"
      ref={box}
      onClick={(event) => {
        if (copyFromStaticAnswer(event.target, lang) || loadStaticRemoteImage(event)) event.stopPropagation();
      }}
    />
  );
});
