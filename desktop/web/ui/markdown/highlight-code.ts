// Code highlighting with highlight.js's common grammars, never guessing a
// language: an unknown or empty one gives escaped plain text.
import hljs from "highlight.js/lib/common";
import { escapeHtml } from "./escape-html";

export function highlightCode(code: string, language: string): string {
  const name = language.toLowerCase();
  if (name && hljs.getLanguage(name)) {
    return hljs.highlight(code, { language: name, ignoreIllegals: true }).value;
  }
  return escapeHtml(code);
}

/** The library object itself, so tests can count the highlight calls per chunk. */
export const highlighter = hljs;
