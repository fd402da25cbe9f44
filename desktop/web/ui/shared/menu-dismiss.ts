// How an open menu closes: on Escape, and on a mouse press outside it. The press that closes
// a menu does nothing else: the rest of that press (its focus change, release and click) is
// kept from whatever lies under the pointer, so a press meant to close a menu never also
// picks an entry, sends, or moves the focus. A press on another menu's button is the one
// exception: it closes this menu and opens that one.
import { useEffect, type RefObject } from "react";
import { overlayShown } from "./overlay-escape";

// Everything one press of a button delivers, in the order WebKit and WebView2 send it, and
// the key press that ends a held press (see `guard`).
const pressParts = ["pointerdown", "mousedown", "pointerup", "mouseup", "click", "auxclick", "dblclick", "contextmenu", "keydown"];

interface HeldPress {
  start: Event;
  /** Begun by a pointer event, so the same press's mousedown is still to come. */
  byPointer: boolean;
  mouseDownSeen: boolean;
}

// At most one press is held at a time; its listeners exist only while it is.
let held: HeldPress | null = null;

function swallow(event: Event) {
  // A cancelled pointerdown would drop the press's mousedown, and with it the only way to
  // keep the focus where it is; so the mousedown is the one cancelled.
  if (event.type !== "pointerdown") event.preventDefault();
  event.stopImmediatePropagation();
}

/** True for the later parts of the held press; a new press is never part of it. */
function partOfHeldPress(event: Event): boolean {
  if (!held || event === held.start || event.type === "pointerdown" || event.type === "keydown") return false;
  if (event.type === "mousedown") return held.byPointer && !held.mouseDownSeen;
  // A click from the keyboard or from a script (detail 0) is nobody's press.
  if (event.type === "click" || event.type === "auxclick" || event.type === "dblclick") return (event as MouseEvent).detail > 0;
  return true;
}

function guard(event: Event) {
  if (!held || event === held.start) return;
  if (partOfHeldPress(event)) {
    if (event.type === "mousedown") held.mouseDownSeen = true;
    swallow(event);
    if (event.type === "click" || event.type === "auxclick") release();
  } else if (event.type === "pointerdown" || event.type === "mousedown" || event.type === "keydown") {
    // A press released where no click follows (off the window) ends at the next press or key.
    release();
  }
}

function release() {
  held = null;
  for (const type of pressParts) window.removeEventListener(type, guard, true);
}

function hold(event: Event) {
  if (!held) for (const type of pressParts) window.addEventListener(type, guard, true);
  held = { start: event, byPointer: event.type === "pointerdown", mouseDownSeen: false };
  swallow(event);
}

function elementOf(target: EventTarget | null): Element | null {
  if (target instanceof Element) return target;
  return target instanceof Node ? target.parentElement : null;
}

/** Closes the menu drawn inside `area` while `open`; the listeners exist only while it is open. */
export function useMenuDismiss(open: boolean, area: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onPress = (event: Event) => {
      if (partOfHeldPress(event)) return;
      const target = elementOf(event.target);
      if (target && area.current?.contains(target)) return;
      close();
      if (target?.closest('[aria-haspopup="menu"]')) return;
      hold(event);
    };
    const onKey = (event: KeyboardEvent) => {
      // Under a dialog or the palette the key is theirs; the menu waits beneath.
      if (event.key === "Escape" && !overlayShown()) close();
    };
    window.addEventListener("pointerdown", onPress, true);
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [open, area, close]);
}
