// Finished answers are built only near the view. One placed on the shelf starts as an empty
// placeholder as high as its estimate; `settle` builds at once those in the view where it
// opens, before it is drawn, and the rest are built as they come near (the observer's first
// report, right after, brings those just above). Far out of view again, an answer
// gives up its elements, and with them its layout and render tree, keeping only its height
// so nothing around it moves; it comes back from its markup before it scrolls into view, and
// at once when a selection that reaches it is copied. An answer that holds part of the
// selection is never emptied (the selection would lose its end).
import { loadedRemoteImages, reloadRemoteImages } from "../markdown/remote-image";
import { answersToBuild, keepDrawnMargin } from "./answer-nearness";

export interface AnswerShelf {
  /** Shows the markup `build` makes in `el` once it is near the view, an empty box
   * `estimate` pixels high until then, and watches it. Placed again (the markup changed),
   * an answer on show is drawn anew at once. */
  place(el: HTMLElement, build: () => string, estimate: number): void;
  forget(el: HTMLElement): void;
  /** Builds the answers placed since the last call that are in the view, until none is
   * left there, and watches them all: those near it are built right after the view is
   * drawn. `scroll` runs before each look (it keeps the view where it opens). */
  settle(scroll: () => void): void;
  /** Settles the answers placed outside the list's own commits (formatted later): the view
   * follows the end as the list's last settle had it follow (see `followWith`). */
  settleLate(): void;
  /** How the view keeps following the end when an answer is built late. */
  followWith(follow: () => void): void;
  /** Restores every emptied answer the selection reaches; for a copy. */
  restoreSelected(selection: Selection | null): void;
  stop(): void;
}

interface Entry {
  build: () => string;
  /** The markup once built. */
  html: string | null;
  emptied: boolean;
  /** Web images the user loaded before the answer was emptied: they come back loaded. */
  loadedImages: string[];
}

export function createAnswerShelf(getRoot: () => HTMLElement | null): AnswerShelf {
  const entries = new Map<HTMLElement, Entry>();
  const held = new Set<HTMLElement>();
  // Placed and not yet settled: not watched yet either.
  const fresh = new Set<HTMLElement>();
  let observer: IntersectionObserver | null = null;
  let observedRoot: HTMLElement | null = null;
  let follow = () => {};

  const draw = (el: HTMLElement, entry: Entry) => {
    entry.html ??= entry.build();
    el.innerHTML = entry.html;
    reloadRemoteImages(el, entry.loadedImages);
    el.style.height = "";
    entry.emptied = false;
  };

  // An answer above the view that comes back taller or shorter than the box it stood in
  // (an estimate, or the column's width changed meanwhile) must not move what the user is
  // looking at. With `reachingIn`, one that starts above the view and reaches into it (come
  // into view after a jump) grows or shrinks upwards too: what shows of it was an empty box,
  // and what follows it is in view. Not so while the list settles a commit: its own scroll
  // (to the end, or following it) decides where the view goes, and an answer reaching to the
  // end must not carry the view up by what its estimate was off.
  const fillKeepingView = (root: HTMLElement, items: readonly [HTMLElement, Entry][], reachingIn: boolean) => {
    const top = root.getBoundingClientRect().top;
    const before = items.map(([el]) => el.getBoundingClientRect());
    for (const [el, entry] of items) draw(el, entry);
    let moved = 0;
    items.forEach(([el], i) => {
      const above = reachingIn ? before[i].top < top : before[i].bottom <= top;
      if (above) moved += el.getBoundingClientRect().height - before[i].height;
    });
    // Instantly: the container scrolls smoothly otherwise, and the content would glide.
    if (moved !== 0) root.scrollTo?.({ top: root.scrollTop + moved, behavior: "instant" });
  };

  const holdsSelection = (el: HTMLElement) => {
    const selection = document.getSelection();
    return !!selection && selection.rangeCount > 0 && !selection.isCollapsed && selection.containsNode(el, true);
  };

  const empty = (el: HTMLElement, entry: Entry) => {
    if (holdsSelection(el)) {
      held.add(el);
      return;
    }
    el.style.height = `${el.getBoundingClientRect().height}px`;
    entry.loadedImages = loadedRemoteImages(el);
    el.textContent = "";
    entry.emptied = true;
  };

  const watcher = (): IntersectionObserver | null => {
    const root = getRoot();
    if (!root || typeof IntersectionObserver !== "function") return null;
    if (observer && observedRoot === root) return observer;
    observer?.disconnect();
    observedRoot = root;
    document.addEventListener("selectionchange", onSelection);
    observer = new IntersectionObserver(
      (changes) => {
        for (const change of changes) {
          const el = change.target as HTMLElement;
          const entry = entries.get(el);
          if (!entry) continue;
          if (change.isIntersecting && entry.emptied) fillKeepingView(root, [[el, entry]], true);
          else if (!change.isIntersecting && !entry.emptied) empty(el, entry);
        }
      },
      { root, rootMargin: keepDrawnMargin },
    );
    for (const el of entries.keys()) if (!fresh.has(el)) observer.observe(el);
    return observer;
  };

  const onSelection = () => {
    for (const el of held) {
      if (holdsSelection(el)) continue;
      held.delete(el);
      recheck(el);
    }
  };

  // Watching again makes the observer report the answer's current state once more.
  const recheck = (el: HTMLElement) => {
    const o = watcher();
    o?.unobserve(el);
    o?.observe(el);
  };

  return {
    place(el, build, estimate) {
      const entry = entries.get(el);
      if (entry) {
        entry.build = build;
        entry.html = null;
        if (!entry.emptied) draw(el, entry);
        return;
      }
      entries.set(el, { build, html: null, emptied: true, loadedImages: [] });
      el.textContent = "";
      el.style.height = `${estimate}px`;
      fresh.add(el);
      // Placed outside the list's own commit (formatted later), nothing else settles it: it
      // is settled before the frame is drawn, the view following the end as before.
      queueMicrotask(() => {
        if (fresh.has(el)) this.settleLate();
      });
    },
    forget(el) {
      entries.delete(el);
      held.delete(el);
      fresh.delete(el);
      observer?.unobserve(el);
    },
    settle(scroll) {
      const root = getRoot();
      if (fresh.size === 0 || !root) return;
      // Each round builds what is in view; shorter than their estimates, they may bring more in.
      for (let round = 0; round <= fresh.size; round++) {
        scroll();
        const waiting = [...fresh].flatMap((el): [HTMLElement, Entry][] => {
          const entry = entries.get(el);
          return entry?.emptied ? [[el, entry]] : [];
        });
        const boxes = waiting.map(([el]) => el.getBoundingClientRect());
        const near = answersToBuild(boxes, root.getBoundingClientRect(), 0).map((i) => waiting[i]);
        if (near.length === 0) break;
        fillKeepingView(root, near, false);
      }
      const o = watcher();
      for (const el of fresh) o?.observe(el);
      fresh.clear();
    },
    settleLate() {
      this.settle(follow);
    },
    followWith(next) {
      follow = next;
    },
    restoreSelected(selection) {
      if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return;
      const root = getRoot();
      for (const [el, entry] of entries) {
        if (!entry.emptied || !selection.containsNode(el, true)) continue;
        if (root) fillKeepingView(root, [[el, entry]], true);
        else draw(el, entry);
        recheck(el);
      }
    },
    stop() {
      observer?.disconnect();
      observer = null;
      observedRoot = null;
      document.removeEventListener("selectionchange", onSelection);
      entries.clear();
      held.clear();
      fresh.clear();
    },
  };
}
