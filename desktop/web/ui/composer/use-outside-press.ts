// Closes a menu when a mouse button is pressed outside its area; the window
// listener exists only while the menu is open.
import { useEffect, type RefObject } from "react";

export function useOutsidePress(open: boolean, area: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (area.current && event.target instanceof Node && area.current.contains(event.target)) return;
      close();
    };
    window.addEventListener("mousedown", onPress);
    return () => window.removeEventListener("mousedown", onPress);
  }, [open, area, close]);
}
