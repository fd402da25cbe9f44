// Finished answers far out of view give up their elements, and with them their layout and
// render tree, keeping only their height so nothing around them moves; each comes back from
// its markup before it scrolls into view, and at once when a selection that reaches it is
// copied. An answer that holds part of the selection is never emptied (the selection would
// lose its end).
import { loadedRemoteImages, reloadRemoteImages } from "../markdown/remote-image";

export interface AnswerShelf {
  /** Shows `html` in `el` (now, or when it comes near the view) and watches it; `drawn`:
   * the element already holds exactly this markup. */
  place(el: HTMLElement, html: string, drawn?: boolean): void;
  forget(el: HTMLElement): void;
  /** Restores every emptied answer the selection reaches; for a copy. */
  restoreSelected(selection: Selection | null): void;
  stop(): void;
}

interface Entry {
  html: string;
  emptied: boolean;
  /** Web images the user loaded before the answer was emptied: they come back loaded. */
  loadedImages: string[];
}

/** How far beyond the visible part of `root` an answer stays drawn. */
export const keepDrawnMargin = "150% 0px";

export function createAnswerShelf(root: HTMLElement): AnswerShelf {
  const entries = new Map<HTMLElement, Entry>();
  const held = new Set<HTMLElement>();

  const fill = (el: HTMLElement, entry: Entry) => {
    const before = el.getBoundingClientRect();
    el.innerHTML = entry.html;
    reloadRemoteImages(el, entry.loadedImages);
    el.style.height = "";
    entry.emptied = false;
    // An answer above the view that comes back taller or shorter (the column's width
    // changed meanwhile) must not move what the user is looking at.
    const top = root.getBoundingClientRect().top;
    const moved = el.getBoundingClientRect().height - before.height;
    // Instantly: the container scrolls smoothly otherwise, and the content would glide.
    if (before.bottom <= top && moved !== 0) root.scrollTo?.({ top: root.scrollTop + moved, behavior: "instant" });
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

  const observer =
    typeof IntersectionObserver === "function"
      ? new IntersectionObserver(
          (changes) => {
            for (const change of changes) {
              const el = change.target as HTMLElement;
              const entry = entries.get(el);
              if (!entry) continue;
              if (change.isIntersecting && entry.emptied) fill(el, entry);
              else if (!change.isIntersecting && !entry.emptied) empty(el, entry);
            }
          },
          { root, rootMargin: keepDrawnMargin },
        )
      : null;

  // Watching again makes the observer report the answer's current state once more.
  const recheck = (el: HTMLElement) => {
    observer?.unobserve(el);
    observer?.observe(el);
  };

  const onSelection = () => {
    for (const el of held) {
      if (holdsSelection(el)) continue;
      held.delete(el);
      recheck(el);
    }
  };
  document.addEventListener("selectionchange", onSelection);

  return {
    place(el, html, drawn = false) {
      const entry = entries.get(el);
      if (entry) {
        entry.html = html;
        if (!entry.emptied) el.innerHTML = html;
        return;
      }
      entries.set(el, { html, emptied: false, loadedImages: [] });
      if (!drawn) el.innerHTML = html;
      observer?.observe(el);
    },
    forget(el) {
      entries.delete(el);
      held.delete(el);
      observer?.unobserve(el);
    },
    restoreSelected(selection) {
      if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return;
      for (const [el, entry] of entries) {
        if (!entry.emptied || !selection.containsNode(el, true)) continue;
        fill(el, entry);
        recheck(el);
      }
    },
    stop() {
      observer?.disconnect();
      document.removeEventListener("selectionchange", onSelection);
      entries.clear();
      held.clear();
    },
  };
}
