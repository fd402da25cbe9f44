// One fenced or indented code block: a head with its language and a copy
// button, and the highlighted (or escaped) code.
import { memo, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { Check, Copy } from "lucide-react";
import { useLanguage } from "../component-language";
import { highlightCode } from "./highlight-code";

export const copiedLookMs = 1400;

export interface CodeBlockProps {
  code: string;
  language: string;
}

/** Writes the text and calls `done` only when the write succeeded. */
export function copyText(text: string, done: () => void): void {
  let writing: Promise<void>;
  try {
    writing = navigator.clipboard.writeText(text);
  } catch {
    return;
  }
  writing.then(done, () => {});
}

/** The copied flag with one timer per success; the first timer to run out restores the look. */
export function useCopiedFlag(): [boolean, () => void] {
  const [copied, setCopied] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const mark = () => {
    if (!mounted.current) return;
    setCopied(true);
    window.setTimeout(() => {
      if (mounted.current) setCopied(false);
    }, copiedLookMs);
  };
  return [copied, mark];
}

export const CodeBlock = memo(function CodeBlock({ code, language }: CodeBlockProps) {
  const { t } = useLanguage();
  const [copied, markCopied] = useCopiedFlag();
  const html = useMemo(() => highlightCode(code, language), [code, language]);
  const copy = (event: MouseEvent) => {
    event.stopPropagation();
    copyText(code, markCopied);
  };
  return (
    <div className="code-block">
      <div className="code-head">
        <span className="code-lang">{language || "code"}</span>
        <button type="button" className="code-copy" title={t("chat.copyTitle")} onClick={copy}>
          {copied ? <Check size={13} /> : <Copy size={13} />}
          <span>{copied ? t("chat.copied") : t("chat.copy")}</span>
        </button>
      </div>
      <pre>
        <code dangerouslySetInnerHTML={{ __html: html }} />
      </pre>
    </div>
  );
});
