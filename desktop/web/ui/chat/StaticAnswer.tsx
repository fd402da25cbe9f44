// A finished answer's body: static markup placed on the shelf of the message list (which
// builds it only near the view and empties it while it is far out of view), with one click
// handler for its copy buttons. A very long answer is placed in parts (`answerParts`).
import { createContext, memo, useContext, useLayoutEffect, useMemo, useRef, type MouseEvent, type RefObject } from "react";
import { useLanguage } from "../lang/language";
import type { Lang } from "../lang/translate";
import type { AnswerShelf } from "./answer-shelf";
import { estimatedAnswerHeight } from "./answer-nearness";
import { cachedMarkup, hasMarkup } from "./answer-markup-cache";
import { answerParts, type AnswerPart } from "./answer-parts";
import { formattedGroups, type FormattedGroup } from "./formatted-groups";
import { copyFromStaticAnswer, plainPartHtml, staticAnswerHtml } from "./static-answer";
import { loadStaticRemoteImage, reloadRemoteImages } from "../markdown/remote-image";
import { shownCap } from "../markdown/markdown-limits";
import type { FormattedAnswer } from "../markdown/format/format-client";
import { useFormattedAnswer } from "../markdown/format/use-formatted-answer";

export const AnswerShelfContext = createContext<AnswerShelf | null>(null);

/** Places the element `box` holds on the shelf with the markup `build` makes (drawn anew
 * when `deps` change), or fills it at once when there is no shelf. Until the text is
 * formatted (`ready`) the box only stands as high as its estimate. */
function useShelved(box: RefObject<HTMLDivElement | null>, build: () => string, estimate: () => number, deps: unknown[], ready = true) {
  const shelf = useContext(AnswerShelfContext);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    if (!ready) {
      el.style.height = `${estimate()}px`;
      return;
    }
    if (shelf) shelf.place(el, build, estimate());
    else {
      el.style.height = "";
      el.innerHTML = build();
      reloadRemoteImages(el);
    }
  }, [...deps, shelf, ready]);
  useLayoutEffect(() => {
    const el = box.current;
    return () => {
      if (el) shelf?.forget(el);
    };
  }, [shelf]);
}

// A key for the cache that no answer's own text can have: a plain part's markup depends on
// its shown text and on how much is left out after it.
const plainKey = (content: string, part: AnswerPart) => {
  const shownEnd = Math.min(part.end, Math.max(part.start, shownCap));
  return `\u0001${content.length - shownEnd}\u0001${content.slice(part.start, shownEnd)}`;
};

const Part = memo(function Part({ content, part, lang, formatted }: { content: string; part: AnswerPart; lang: Lang; formatted: FormattedAnswer | null }) {
  const box = useRef<HTMLDivElement | null>(null);
  useShelved(
    box,
    () => {
      if (part.head) {
        const head = content.slice(0, part.end);
        return cachedMarkup(head, lang, () => staticAnswerHtml(head, lang, formatted ?? undefined), content);
      }
      return cachedMarkup(plainKey(content, part), lang, () => plainPartHtml(content.slice(part.start, part.end), part.start, lang), content);
    },
    () => {
      const shown = content.slice(part.start, Math.min(part.end, Math.max(part.start, shownCap)));
      // The last part ends with the note on what is left out: a line.
      return estimatedAnswerHeight(shown) + (part.end > shownCap ? 24 : 0);
    },
    [content, part, lang, formatted],
    !part.head || formatted !== null || hasMarkup(content.slice(0, part.end), lang),
  );
  return <div className="markdown-part" ref={box} />;
});

/** One group of a finished answer's formatted blocks (see `formattedGroups`). */
const GroupPart = memo(function GroupPart({ content, group, lang }: { content: string; group: FormattedGroup; lang: Lang }) {
  const box = useRef<HTMLDivElement | null>(null);
  const text = group.answer.content;
  useShelved(
    box,
    () => cachedMarkup(`\u0002${group.start}\u0002${text}`, lang, () => staticAnswerHtml(text, lang, group.answer), content),
    () => estimatedAnswerHeight(text),
    [content, group, lang],
  );
  return <div className="markdown-part" ref={box} />;
});

function Groups({ content, groups, lang }: { content: string; groups: readonly FormattedGroup[]; lang: Lang }) {
  return groups.map((group) => <GroupPart key={group.start} content={content} group={group} lang={lang} />);
}

interface BodyProps {
  content: string;
  lang: Lang;
  onClick: (event: MouseEvent) => void;
  /** The formatted text (the head's, for an answer in parts), once the worker is done. */
  formatted: FormattedAnswer | null;
}

function WholeAnswer({ content, lang, onClick, formatted }: BodyProps) {
  const groups = useMemo(() => (formatted ? formattedGroups(content, formatted) : null), [content, formatted]);
  return groups ? (
    <div className="markdown" onClick={onClick}>
      <Groups content={content} groups={groups} lang={lang} />
    </div>
  ) : (
    <OneAnswer content={content} lang={lang} onClick={onClick} formatted={formatted} />
  );
}

function OneAnswer({ content, lang, onClick, formatted }: BodyProps) {
  const box = useRef<HTMLDivElement | null>(null);
  useShelved(
    box,
    () => cachedMarkup(content, lang, () => staticAnswerHtml(content, lang, formatted ?? undefined)),
    () => estimatedAnswerHeight(content),
    [content, lang, formatted],
    formatted !== null || hasMarkup(content, lang),
  );
  return <div className="markdown" ref={box} onClick={onClick} />;
}

function PartedAnswer({ content, lang, onClick, parts, formatted }: BodyProps & { parts: readonly AnswerPart[] }) {
  const head = parts[0];
  const groups = useMemo(() => (formatted ? formattedGroups(content.slice(0, head.end), formatted) : null), [content, head, formatted]);
  return (
    <div className="markdown" onClick={onClick}>
      {groups ? <Groups content={content} groups={groups} lang={lang} /> : null}
      {parts.map((part) => (part.head && groups ? null : <Part key={part.start} content={content} part={part} lang={lang} formatted={formatted} />))}
    </div>
  );
}

export const StaticAnswer = memo(function StaticAnswer({ content }: { content: string }) {
  const { lang } = useLanguage();
  const parts = useMemo(() => answerParts(content), [content]);
  // The text drawn as Markdown: the whole answer, or its head.
  const text = parts ? content.slice(0, parts[0].end) : content;
  const answer = useFormattedAnswer(text);
  const formatted = answer?.content === text ? answer : null;
  const onClick = (event: MouseEvent) => {
    if (copyFromStaticAnswer(event.target, lang) || loadStaticRemoteImage(event)) event.stopPropagation();
  };
  return parts ? (
    <PartedAnswer content={content} lang={lang} onClick={onClick} parts={parts} formatted={formatted} />
  ) : (
    <WholeAnswer content={content} lang={lang} onClick={onClick} formatted={formatted} />
  );
});
