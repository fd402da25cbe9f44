// The markup of the finished answers built lately, so that coming back to a conversation
// draws its answers again without rendering their Markdown anew (a long answer takes
// seconds). Bounded by its total size; the least recently used go first. A deleted
// conversation's answers go at once: nothing can show them again.

/** About 4 MB of markup: a long answer of 60 KB makes about 290,000 characters, so the
 * dozen long answers a user goes back and forth between, and kept small beside the page's
 * own memory. */
export const markupCacheChars = 4_000_000;

interface Kept {
  html: string;
  /** The whole answer the markup draws (or a part of). */
  answer: string;
}

const cache = new Map<string, Kept>();
let held = 0;

/** The markup `build` makes for `content` in `lang`, from the cache when it is there.
 * `answer` is the whole answer `content` stands for, when it is a part of one. */
export function cachedMarkup(content: string, lang: string, build: () => string, answer = content, limit = markupCacheChars): string {
  const key = `${lang}\u0000${content}`;
  const found = cache.get(key);
  if (found !== undefined) {
    // Used again: to the young end.
    cache.delete(key);
    cache.set(key, found);
    return found.html;
  }
  const html = build();
  if (html.length > limit) return html;
  cache.set(key, { html, answer });
  held += html.length;
  for (const [oldKey, old] of cache) {
    if (held <= limit) break;
    cache.delete(oldKey);
    held -= old.html.length;
  }
  return html;
}

/** True when the markup for `content` in `lang` is kept (it can be drawn without formatting). */
export function hasMarkup(content: string, lang: string): boolean {
  return cache.has(`${lang}\u0000${content}`);
}

/** Drops the markup of these answers (a deleted conversation's). */
export function forgetAnswersMarkup(answers: readonly string[]): void {
  if (cache.size === 0 || answers.length === 0) return;
  const gone = new Set(answers);
  for (const [key, kept] of cache) {
    if (!gone.has(kept.answer)) continue;
    cache.delete(key);
    held -= kept.html.length;
  }
}

/** Empties the cache (tests that count renders start from nothing; every conversation deleted). */
export function forgetMarkup(): void {
  cache.clear();
  held = 0;
}
