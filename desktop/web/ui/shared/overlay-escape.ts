// Which overlay Escape closes. Overlays share one stacking level, so the one
// latest in the document is drawn on top; each marks its backdrop with
// `data-overlay` and asks here before closing. One key press is answered once,
// even when closing the top overlay lets another reach the top while the same
// press is still being handled.
export type OverlayName = "settings" | "palette" | "update" | "dialog";

const answered = new WeakSet<Event>();

function topOverlay(): string | null {
  const all = globalThis.document?.querySelectorAll<HTMLElement>("[data-overlay]") ?? [];
  return all.length > 0 ? (all[all.length - 1].dataset.overlay ?? null) : null;
}

/** True when some overlay is drawn. */
export function overlayShown(): boolean {
  return topOverlay() !== null;
}

/** True, for one caller per key event, when `overlay` is drawn on top. */
export function claimEscape(event: Event, overlay: OverlayName): boolean {
  if (answered.has(event) || topOverlay() !== overlay) return false;
  answered.add(event);
  return true;
}
