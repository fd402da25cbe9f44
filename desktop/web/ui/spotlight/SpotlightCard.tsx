// A card with a soft light that follows the pointer and keyboard focus and
// lights the rim. Frames run only while the light moves.
import { useEffect, useRef, type CSSProperties, type HTMLAttributes, type ReactNode } from "react";
import { effectiveSettings, themeConstants, type SpotlightOptions, type SpotlightSettings } from "./spotlight-math";
import { browserClock, SpotlightLoop, type LoopClock, type SpotlightLayers } from "./spotlight-loop";
import { noiseTexture } from "./noise-texture";

export interface SpotlightCardProps extends SpotlightOptions, Omit<HTMLAttributes<HTMLElement>, "style" | "className" | "children"> {
  children?: ReactNode;
  className?: string;
  style?: CSSProperties;
  as?: string;
  /** The frame clock; the browser's unless a test gives its own. */
  clock?: LoopClock;
}

function prefersReducedMotion(): boolean {
  try {
    return window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  } catch {
    return false;
  }
}

function showsKeyboardFocus(element: Element): boolean {
  try {
    return element.matches(":focus-visible");
  } catch {
    return false;
  }
}

export function SpotlightCard(props: SpotlightCardProps) {
  const {
    children, className = "", style, spotlightColor, intensity, spotlightSize, softness, shape, borderGlow,
    proximity, smoothing, ambient, flare, grain, theme = "dark", as = "div", clock = browserClock, ...rest
  } = props;
  const settings = useRef<SpotlightSettings | null>(null);
  settings.current = effectiveSettings({
    spotlightColor, intensity, spotlightSize, softness, shape, borderGlow, proximity, smoothing, ambient, flare, grain, theme,
  });
  const root = useRef<HTMLElement | null>(null);
  const light = useRef<HTMLSpanElement | null>(null);
  const grainLayer = useRef<HTMLSpanElement | null>(null);
  const edge = useRef<HTMLSpanElement | null>(null);
  const loop = useRef<SpotlightLoop | null>(null);

  useEffect(() => {
    const layers = (): SpotlightLayers | null =>
      light.current && grainLayer.current && edge.current
        ? { light: light.current, grain: grainLayer.current, edge: edge.current }
        : null;
    const l = new SpotlightLoop(() => root.current, layers, () => settings.current!, clock, prefersReducedMotion());
    loop.current = l;
    const card = root.current!;
    const onMove = (e: PointerEvent) => l.pointerMove(e.clientX, e.clientY, e.target);
    const onOut = (e: PointerEvent) => {
      if (!e.relatedTarget) l.pointerLeft();
    };
    const onDown = (e: PointerEvent) => l.pointerDown(e.clientX, e.clientY);
    const onUp = (e: PointerEvent) => l.pointerUp(e.pointerType);
    const onFocusIn = (e: FocusEvent) => {
      if (e.target instanceof Element) l.focusIn(e.target, showsKeyboardFocus(e.target));
    };
    const onFocusOut = (e: FocusEvent) => l.focusOut(e.relatedTarget);
    const onScroll = () => l.scrolled();
    window.addEventListener("pointermove", onMove);
    document.addEventListener("pointerout", onOut);
    card.addEventListener("pointerdown", onDown);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onUp);
    card.addEventListener("focusin", onFocusIn);
    card.addEventListener("focusout", onFocusOut);
    window.addEventListener("scroll", onScroll, { capture: true, passive: true });
    let observer: IntersectionObserver | null = null;
    if (typeof IntersectionObserver === "function") {
      observer = new IntersectionObserver((entries) => l.visibility(entries.some((entry) => entry.isIntersecting)));
      observer.observe(card);
    }
    l.kick();
    return () => {
      l.dispose();
      observer?.disconnect();
      window.removeEventListener("pointermove", onMove);
      document.removeEventListener("pointerout", onOut);
      card.removeEventListener("pointerdown", onDown);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onUp);
      card.removeEventListener("focusin", onFocusIn);
      card.removeEventListener("focusout", onFocusOut);
      window.removeEventListener("scroll", onScroll, { capture: true });
      loop.current = null;
    };
  }, [clock]);

  useEffect(() => {
    loop.current?.kick();
  });

  const constants = themeConstants(theme);
  const cardStyle = {
    "--spotlight-card-surface": constants.surface,
    "--spotlight-card-border": constants.border,
    ...style,
  } as CSSProperties;
  const body = (
    <>
      <span className="spotlight-card__light" aria-hidden="true" ref={light} />
      <span className="spotlight-card__grain" aria-hidden="true" ref={grainLayer} style={{ backgroundImage: noiseTexture }} />
      {children}
      <span className="spotlight-card__border" aria-hidden="true" />
      <span className="spotlight-card__edge" aria-hidden="true" ref={edge} />
    </>
  );
  const classes = className ? "spotlight-card " + className : "spotlight-card";
  if (as === "button") {
    return (
      <button {...rest} type="button" className={classes} style={cardStyle} ref={(el) => { root.current = el; }}>
        {body}
      </button>
    );
  }
  return (
    <div {...rest} className={classes} style={cardStyle} ref={(el) => { root.current = el; }}>
      {body}
    </div>
  );
}
