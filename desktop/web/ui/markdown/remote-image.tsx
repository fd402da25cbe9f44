// An answer's image from a web address. Loading it would tell the address's
// server whatever the model put into it (a prompt-injected answer can carry what
// it read), so it waits behind a placeholder naming the host until the user
// clicks it; each image is loaded on its own click, and stays loaded for the
// session (`loaded-images`). A finished answer drawn as static markup has no
// component state: `loadStaticRemoteImage` swaps its placeholder for the image
// from one delegated click handler, and `reloadRemoteImages` the placeholders of
// images already loaded once the markup is drawn.
import { memo, useState, type MouseEvent } from "react";
import { ImageIcon } from "lucide-react";
import { useLanguage } from "../lang/language";
import { imageLoaded, noImagesLoaded, noteImageLoaded } from "./loaded-images";

export interface RemoteImageProps {
  src: string;
  alt: string;
}

function hostOf(src: string): string {
  try {
    return new URL(src).host || src;
  } catch {
    return src;
  }
}

export const RemoteImage = memo(function RemoteImage({ src, alt }: RemoteImageProps) {
  const { t } = useLanguage();
  // Rendered anew (the growing block at each chunk), it asks the session, not its own state.
  const [, setWanted] = useState(false);
  if (imageLoaded(src)) return <img src={src} alt={alt} loading="lazy" referrerPolicy="no-referrer" data-remote="" />;
  const host = hostOf(src);
  const load = (event: MouseEvent) => {
    // An image inside a link must not open the link as well.
    event.preventDefault();
    event.stopPropagation();
    noteImageLoaded(src);
    setWanted(true);
  };
  return (
    <button type="button" className="image-blocked" title={t("chat.imageBlockedTitle", { host })} data-src={src} data-alt={alt} onClick={load}>
      <ImageIcon size={13} />
      <span>{t("chat.imageBlocked", { host })}</span>
      {alt ? <span className="image-blocked-alt">{alt}</span> : null}
    </button>
  );
});

/** Handles a click inside static answer markup; true when it loaded an image. */
export function loadStaticRemoteImage(event: { target: EventTarget | null; preventDefault: () => void }): boolean {
  const button = event.target instanceof Element ? event.target.closest<HTMLElement>(".image-blocked") : null;
  const src = button?.dataset.src;
  if (!button || !src) return false;
  event.preventDefault();
  noteImageLoaded(src);
  showStaticRemoteImage(button, src);
  return true;
}

function showStaticRemoteImage(button: HTMLElement, src: string) {
  const image = document.createElement("img");
  image.src = src;
  image.alt = button.dataset.alt ?? "";
  image.setAttribute("loading", "lazy");
  image.setAttribute("referrerpolicy", "no-referrer");
  image.dataset.remote = "";
  button.replaceWith(image);
}

/** The addresses of the web images the user has loaded in static markup. */
export function loadedRemoteImages(root: Element): string[] {
  return Array.from(root.querySelectorAll<HTMLImageElement>("img[data-remote]"), (image) => image.getAttribute("src") ?? "");
}

/** Loads again, in markup drawn afresh, the web images the user had already loaded: there
 * (`loaded`) or anywhere this session. */
export function reloadRemoteImages(root: Element, loaded: readonly string[] = []): void {
  if (loaded.length === 0 && noImagesLoaded()) return;
  for (const button of Array.from(root.querySelectorAll<HTMLElement>(".image-blocked"))) {
    const src = button.dataset.src;
    if (src && (loaded.includes(src) || imageLoaded(src))) showStaticRemoteImage(button, src);
  }
}
