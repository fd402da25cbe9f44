// Following the growing answer. Only the user's own scrolling (wheel, touch,
// scrolling keys, a scrollbar drag) decides whether the view stays pinned to
// the bottom: the positions a smooth scroll passes through on its way down
// would otherwise unpin it after a large chunk.
//
// A move up unpins at the input itself, not at the scroll event it causes:
// WebKit delivers that event a frame later, and a chunk rendered in between
// would scroll back to the end while the view still counted as pinned.
//
// Content can also change height outside a render: slices of a long plain
// answer are laid out only once near the view, a frame after the jump to the
// end, and images load late. A pinned view that is not gliding to the end
// goes straight back to it when the content's height changes.
import { useEffect, useRef, type RefObject } from "react";

export const pinDistance = 120;

const upKeys = new Set(["ArrowUp", "PageUp", "Home"]);
const downKeys = new Set(["ArrowDown", "PageDown", " "]);

function distanceToEnd(el: HTMLElement): number {
  return el.scrollHeight - el.scrollTop - el.clientHeight;
}

function typingIn(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName));
}

// A wheel over a box that still scrolls itself that way (a long tool output) moves that box,
// not the conversation.
function innerBoxTakes(target: EventTarget | null, container: HTMLElement, up: boolean): boolean {
  for (let node = target instanceof Element ? target : null; node && node !== container; node = node.parentElement) {
    if (node.scrollHeight <= node.clientHeight) continue;
    const overflow = getComputedStyle(node).overflowY;
    if (overflow !== "auto" && overflow !== "scroll") continue;
    if (up ? node.scrollTop > 0 : node.scrollTop + node.clientHeight < node.scrollHeight) return true;
  }
  return false;
}

export interface FollowBottom {
  /** Scrolls to the end when pinned. */
  follow(): void;
  /** Pins the view and scrolls to the end: the user's own message is always seen. */
  pin(): void;
  /** Pins the view and puts it at the end at once, without gliding there: where a
   * conversation opens. */
  jump(): void;
  /** Brings an element into view when pinned. */
  reveal(element: Element): void;
  isPinned(): boolean;
  /** Watches the scrolled content's height (a ref callback for it). */
  content(element: HTMLElement | null): void;
}

export function useFollowBottom(container: RefObject<HTMLElement | null>): FollowBottom {
  const pinned = useRef(true);
  // The position last seen, by a scroll event or by our own scrolling.
  const lastTop = useRef(0);
  // Where a smooth scroll of ours is heading, until it gets there or the user takes over.
  const glideTo = useRef<number | null>(null);
  const resizes = useRef<{ observer: ResizeObserver; watched: HTMLElement | null } | null>(null);

  useEffect(() => {
    const el = container.current;
    if (!el) return;
    // Set by the user's scrolling down (wheel, keys, touch): reaching the end then pins again.
    let downward = false;
    // A press on the container itself, not on a message, is a press on its scrollbar.
    let dragging = false;
    let touchY: number | null = null;

    const up = () => {
      downward = false;
      glideTo.current = null;
      if (el.scrollTop > 0) pinned.current = false;
    };
    const down = () => {
      downward = true;
      // Already at the end the input scrolls nothing, so no scroll event would pin.
      if (distanceToEnd(el) < pinDistance) pinned.current = true;
    };
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY === 0 || innerBoxTakes(event.target, el, event.deltaY < 0)) return;
      if (event.deltaY < 0) up();
      else down();
    };
    const onKey = (event: KeyboardEvent) => {
      if (typingIn(event.target)) return;
      if (event.key === "End") {
        downward = true;
        pinned.current = true;
        el.scrollTop = el.scrollHeight;
        lastTop.current = el.scrollTop;
      } else if (upKeys.has(event.key) || (event.key === " " && event.shiftKey)) up();
      else if (downKeys.has(event.key)) down();
    };
    const onPress = (event: PointerEvent) => {
      if (event.target === el) dragging = true;
    };
    const onRelease = () => {
      dragging = false;
    };
    const onTouchStart = (event: TouchEvent) => {
      touchY = event.touches[0]?.clientY ?? null;
    };
    const onTouchMove = (event: TouchEvent) => {
      const y = event.touches[0]?.clientY;
      if (y === undefined || touchY === null || y === touchY) return;
      // A finger moving down pulls the content down: the view goes up.
      if (!innerBoxTakes(event.target, el, y > touchY)) {
        if (y > touchY) up();
        else down();
      }
      touchY = y;
    };
    const onScroll = () => {
      const top = el.scrollTop;
      const movedUp = top < lastTop.current;
      lastTop.current = top;
      if (glideTo.current !== null && (top >= glideTo.current - 1 || dragging)) glideTo.current = null;
      // Content that shrank clamps the position upwards too, but leaves it at the end.
      if (dragging && movedUp && distanceToEnd(el) >= 1) pinned.current = false;
      else if ((dragging || downward) && !movedUp && distanceToEnd(el) < pinDistance) pinned.current = true;
    };
    el.addEventListener("wheel", onWheel, { passive: true });
    el.addEventListener("touchstart", onTouchStart, { passive: true });
    el.addEventListener("touchmove", onTouchMove, { passive: true });
    el.addEventListener("keydown", onKey);
    el.addEventListener("pointerdown", onPress);
    window.addEventListener("pointerup", onRelease);
    window.addEventListener("pointercancel", onRelease);
    el.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      el.removeEventListener("wheel", onWheel);
      el.removeEventListener("touchstart", onTouchStart);
      el.removeEventListener("touchmove", onTouchMove);
      el.removeEventListener("keydown", onKey);
      el.removeEventListener("pointerdown", onPress);
      window.removeEventListener("pointerup", onRelease);
      window.removeEventListener("pointercancel", onRelease);
      el.removeEventListener("scroll", onScroll);
    };
  }, [container]);

  const handle = useRef<FollowBottom | null>(null);
  handle.current ??= {
    follow() {
      const el = container.current;
      if (!el || !pinned.current) return;
      el.scrollTop = el.scrollHeight;
      lastTop.current = el.scrollTop;
      // Smooth: the position read back is where the glide starts.
      glideTo.current = distanceToEnd(el) >= 1 ? el.scrollHeight - el.clientHeight : null;
    },
    pin() {
      pinned.current = true;
      handle.current?.follow();
    },
    jump() {
      pinned.current = true;
      const el = container.current;
      if (!el) return;
      toEndAtOnce(el);
    },
    reveal(element) {
      if (pinned.current) element.scrollIntoView?.({ block: "nearest" });
    },
    isPinned: () => pinned.current,
    content(element) {
      if (typeof ResizeObserver === "undefined") return;
      resizes.current ??= {
        watched: null,
        observer: new ResizeObserver(() => {
          const el = container.current;
          if (!el || !pinned.current || glideTo.current !== null || distanceToEnd(el) < 1) return;
          toEndAtOnce(el);
        }),
      };
      const r = resizes.current;
      if (r.watched) r.observer.unobserve(r.watched);
      r.watched = element;
      if (element) r.observer.observe(element);
    },
  };
  // Instantly: the container scrolls smoothly otherwise.
  function toEndAtOnce(el: HTMLElement) {
    glideTo.current = null;
    if (el.scrollTo) el.scrollTo({ top: el.scrollHeight, behavior: "instant" });
    else el.scrollTop = el.scrollHeight;
    lastTop.current = el.scrollTop;
  }
  return handle.current;
}
