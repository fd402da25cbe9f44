// Following the growing answer. Only the user's own scrolling (wheel, touch,
// scrolling keys, a scrollbar drag) decides whether the view stays pinned to
// the bottom: the positions a smooth scroll passes through on its way down
// would otherwise unpin it after a large chunk.
import { useEffect, useRef, type RefObject } from "react";

export const pinDistance = 120;

const scrollKeys = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", " "]);

function distanceToEnd(el: HTMLElement): number {
  return el.scrollHeight - el.scrollTop - el.clientHeight;
}

export interface FollowBottom {
  /** Scrolls to the end when pinned. */
  follow(): void;
  /** Brings an element into view when pinned. */
  reveal(element: Element): void;
  isPinned(): boolean;
}

export function useFollowBottom(container: RefObject<HTMLElement | null>): FollowBottom {
  const pinned = useRef(true);
  const userScrolling = useRef(false);

  useEffect(() => {
    const el = container.current;
    if (!el) return;
    const intent = () => {
      userScrolling.current = true;
    };
    const onKey = (event: KeyboardEvent) => {
      if (scrollKeys.has(event.key)) intent();
    };
    // A press on the container itself, not on a message, is a press on its scrollbar.
    const onPress = (event: PointerEvent) => {
      if (event.target === el) intent();
    };
    const onScroll = () => {
      if (userScrolling.current) pinned.current = distanceToEnd(el) < pinDistance;
    };
    el.addEventListener("wheel", intent, { passive: true });
    el.addEventListener("touchmove", intent, { passive: true });
    el.addEventListener("keydown", onKey);
    el.addEventListener("pointerdown", onPress);
    el.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      el.removeEventListener("wheel", intent);
      el.removeEventListener("touchmove", intent);
      el.removeEventListener("keydown", onKey);
      el.removeEventListener("pointerdown", onPress);
      el.removeEventListener("scroll", onScroll);
    };
  }, [container]);

  const handle = useRef<FollowBottom | null>(null);
  handle.current ??= {
    follow() {
      const el = container.current;
      if (!el || !pinned.current) return;
      userScrolling.current = false;
      el.scrollTop = el.scrollHeight;
    },
    reveal(element) {
      if (!pinned.current) return;
      userScrolling.current = false;
      element.scrollIntoView?.({ block: "nearest" });
    },
    isPinned: () => pinned.current,
  };
  return handle.current;
}
