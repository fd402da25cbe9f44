// Clipboard copy with the short-lived "Copied" look shared by code blocks and answers.
import { useEffect, useRef, useState } from "react";

export const copiedLookMs = 1400;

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

