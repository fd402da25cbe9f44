// The web images the user has loaded this session, by address. Each is fetched only after a
// click on its own placeholder; once loaded it stays loaded wherever an answer that shows it
// is drawn again: the growing block rendered anew at every chunk, the finished answer's
// static markup, markup drawn from the cache or rebuilt after it was emptied.
const loaded = new Set<string>();

export function noteImageLoaded(src: string): void {
  loaded.add(src);
}

export function imageLoaded(src: string): boolean {
  return loaded.has(src);
}

/** True while no image has been loaded: markup drawn now has nothing to swap. */
export function noImagesLoaded(): boolean {
  return loaded.size === 0;
}

/** Forgets them all (tests start from a fresh session). */
export function forgetLoadedImages(): void {
  loaded.clear();
}
