// One fenced or indented code block: a head with its language and a copy
// button, and the highlighted (or escaped) code.
import { memo, useMemo, type MouseEvent } from "react";
import { Check, Copy } from "lucide-react";
import { useLanguage } from "../lang/language";
import { highlightCode } from "./highlight-code";
import { copyText, useCopiedFlag } from "./copy-text";

export interface CodeBlockProps {
  code: string;
  language: string;
}

/** The copy button's content: the icon and the word, in the Copy or the Copied look. */
export function CopyLook({ copied }: { copied: boolean }) {
  const { t } = useLanguage();
  return (
    <>
      {copied ? <Check size={13} /> : <Copy size={13} />}
      <span>{copied ? t("chat.copied") : t("chat.copy")}</span>
    </>
  );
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
          <CopyLook copied={copied} />
        </button>
      </div>
      <pre>
        <code dangerouslySetInnerHTML={{ __html: html }} />
      </pre>
    </div>
  );
});
