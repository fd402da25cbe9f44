// A finished answer drawn once as static markup: the same elements `MarkdownView` makes,
// as HTML text, so the page keeps the answer's DOM but no component tree for it. Its code
// blocks' copy buttons work through one delegated handler (`copyFromStaticAnswer`).
import { renderToStaticMarkup } from "react-dom/server";
import { LanguageContext, languageValue } from "../lang/language";
import type { Lang } from "../lang/translate";
import { FormattedView } from "../markdown/MarkdownView";
import type { FormattedAnswer } from "../markdown/format/format-client";
import { formattedNow } from "../markdown/format/format-service";
import { PlainText } from "../markdown/plain-text";
import { CopyLook } from "../markdown/CodeBlock";
import { copiedLookMs, copyText } from "../markdown/copy-text";

/** Counts the contract tests read: how many answers were turned into markup. */
export const staticStats = { answersRendered: 0 };

function inLanguage(lang: Lang, node: React.ReactNode): string {
  return renderToStaticMarkup(<LanguageContext.Provider value={languageValue(lang)}>{node}</LanguageContext.Provider>);
}

/** The inner HTML of the answer's `div.markdown`, from its formatted blocks (formatted here
 * and now when none are given). */
export function staticAnswerHtml(content: string, lang: Lang, answer: FormattedAnswer = formattedNow(content)): string {
  staticStats.answersRendered += 1;
  const html = inLanguage(lang, <FormattedView answer={answer} content={content} />);
  return html.slice(html.indexOf(">") + 1, html.lastIndexOf("</div>"));
}

/** The markup of plain text that starts at `offset` of an answer: its shown slices, and the
 * note on what is left out when it runs past the shown limit. */
export function plainPartHtml(text: string, offset: number, lang: Lang): string {
  return inLanguage(lang, <PlainText text={text} offset={offset} />);
}

const looks = new Map<string, string>();
function copyLookHtml(copied: boolean, lang: Lang): string {
  const key = `${lang}:${copied}`;
  let html = looks.get(key);
  if (html === undefined) {
    html = inLanguage(lang, <CopyLook copied={copied} />);
    looks.set(key, html);
  }
  return html;
}

/** Handles a click inside a static answer; true when it was a code block's copy button. */
export function copyFromStaticAnswer(target: EventTarget | null, lang: Lang): boolean {
  const button = target instanceof Element ? target.closest<HTMLButtonElement>(".code-copy") : null;
  const code = button?.closest(".code-block")?.querySelector("pre > code");
  if (!button || !code) return false;
  // The code element holds the highlighted (or escaped) code: its text is the raw code.
  copyText(code.textContent ?? "", () => {
    button.innerHTML = copyLookHtml(true, lang);
    window.setTimeout(() => {
      if (button.isConnected) button.innerHTML = copyLookHtml(false, lang);
    }, copiedLookMs);
  });
  return true;
}
