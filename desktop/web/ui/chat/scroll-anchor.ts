// Keeps what the user is looking at in place when content above the view changes height
// outside a render (slices of a long plain answer laid out only as they come near, images
// loading): an element in the middle of the view is noted at every scroll, and a change of the
// content's height moves the view by as much as that element moved. The middle, not the top:
// after a step up, what comes into view at the top may itself be laid out only now, while the
// middle held what was drawn before. WebKit does no scroll anchoring of its own here.

export interface ScrollAnchor {
  /** Notes the element in the middle of the view and where it stands. */
  note(): void;
  /** Scrolls by as much as the noted element moved, at once; returns whether it scrolled. */
  keep(): boolean;
}

// Points around the view's middle to look at: the first may fall on a gap between messages.
const probeOffsets = [0, 16, -16, 48, -48, 96, -96];

export function createScrollAnchor(getRoot: () => HTMLElement | null): ScrollAnchor {
  let anchor: { el: Element; top: number } | null = null;

  const elementInView = (root: HTMLElement): Element | null => {
    if (typeof document.elementFromPoint !== "function") return null;
    const view = root.getBoundingClientRect();
    const x = view.left + view.width / 2;
    let first: Element | null = null;
    for (const offset of probeOffsets) {
      const hit = document.elementFromPoint(x, view.top + view.height / 2 + offset);
      if (!hit || hit === root || !root.contains(hit)) continue;
      // A box many views high (a whole answer, the column, hit on a gap) would not move when
      // what changed lies inside it, above the view: a smaller one nearby is better.
      if (hit.getBoundingClientRect().height <= 3 * view.height) return hit;
      first ??= hit;
    }
    return first;
  };

  return {
    note() {
      const root = getRoot();
      const el = root ? elementInView(root) : null;
      anchor = el ? { el, top: el.getBoundingClientRect().top } : null;
    },
    keep() {
      const root = getRoot();
      if (!root || !anchor || !anchor.el.isConnected) return false;
      const moved = anchor.el.getBoundingClientRect().top - anchor.top;
      if (Math.abs(moved) < 1) return false;
      // Instantly: the container scrolls smoothly otherwise, and the content would glide.
      root.scrollTo?.({ top: root.scrollTop + moved, behavior: "instant" });
      anchor.top = anchor.el.getBoundingClientRect().top;
      return true;
    },
  };
}
