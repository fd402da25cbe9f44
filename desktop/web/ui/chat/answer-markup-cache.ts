// The markup of the finished answers built lately, so that coming back to a conversation
// draws its answers again without rendering their Markdown anew (a long answer takes
// seconds). Bounded by its total size; the least recently used go first.

/** About 4 MB of markup: a long answer of 60 KB makes about 290,000 characters, so the
 * dozen long answers a user goes back and forth between, and kept small beside the page's
 * own memory (a deleted conversation's answers leave it only as newer ones come). */
export const markupCacheChars = 4_000_000;

const cache = new Map<string, string>();
let held = 0;

/** The markup `build` makes for `content` in `lang`, from the cache when it is there. */
export function cachedMarkup(content: string, lang: string, build: () => string, limit = markupCacheChars): string {
  const key = `${lang}\u0000${content}`;
  const found = cache.get(key);
  if (found !== undefined) {
    // Used again: to the young end.
    cache.delete(key);
    cache.set(key, found);
    return found;
  }
  const html = build();
  if (html.length > limit) return html;
  cache.set(key, html);
  held += html.length;
  for (const [oldKey, old] of cache) {
    if (held <= limit) break;
    cache.delete(oldKey);
    held -= old.length;
  }
  return html;
}

/** Empties the cache (tests that count renders start from nothing). */
export function forgetMarkup(): void {
  cache.clear();
  held = 0;
}
