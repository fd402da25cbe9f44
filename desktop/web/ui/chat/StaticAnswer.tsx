// A finished answer's body: static markup placed on the shelf of the message list (which
// builds it only near the view and empties it while it is far out of view), with one click
// handler for its copy buttons.
import { createContext, memo, useContext, useLayoutEffect, useRef } from "react";
import { useLanguage } from "../component-language";
import type { AnswerShelf } from "./answer-shelf";
import { estimatedAnswerHeight } from "./answer-nearness";
import { cachedMarkup } from "./answer-markup-cache";
import { copyFromStaticAnswer, staticAnswerHtml } from "./static-answer";
import { loadStaticRemoteImage } from "../markdown/remote-image";

export const AnswerShelfContext = createContext<AnswerShelf | null>(null);

export const StaticAnswer = memo(function StaticAnswer({ content }: { content: string }) {
  const { lang } = useLanguage();
  const shelf = useContext(AnswerShelfContext);
  const box = useRef<HTMLDivElement | null>(null);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const build = () => cachedMarkup(content, lang, () => staticAnswerHtml(content, lang));
    if (shelf) shelf.place(el, build, estimatedAnswerHeight(content));
    else el.innerHTML = build();
  }, [content, lang, shelf]);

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
