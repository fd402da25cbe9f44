// The pure parts of the spotlight card: its theme constants, the effective
// settings, the light's colour stops and gradients, and one step of motion.
import type { Theme } from "../shared/theme";

export type SpotlightShape = "circle" | "beam";

export interface SpotlightTheme {
  surface: string;
  border: string;
  light: string;
  fill: number;
  edge: number;
}

export const spotlightThemes: Record<Theme, SpotlightTheme> = {
  dark: { surface: "#111111", border: "rgba(255, 255, 255, 0.08)", light: "#ffffff", fill: 1, edge: 1 },
  light: { surface: "#ffffff", border: "rgba(24, 24, 27, 0.1)", light: "#18181b", fill: 0.28, edge: 0.7 },
};

export function themeConstants(theme: unknown): SpotlightTheme {
  return theme === "light" ? spotlightThemes.light : spotlightThemes.dark;
}

export interface SpotlightOptions {
  spotlightColor?: string;
  intensity?: number;
  spotlightSize?: number;
  softness?: number;
  shape?: string;
  borderGlow?: number;
  proximity?: number;
  smoothing?: number;
  ambient?: boolean;
  flare?: boolean;
  grain?: number;
  theme?: string;
}

export interface SpotlightSettings {
  shape: SpotlightShape;
  fillStops: string;
  edgeStops: string;
  size: number;
  intensity: number;
  rim: number;
  proximity: number;
  smoothing: number;
  grain: number;
  ambient: boolean;
  flare: boolean;
}

function unit(value: number): number {
  return Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0;
}

export function effectiveSettings(options: SpotlightOptions): SpotlightSettings {
  const theme = themeConstants(options.theme);
  const color = options.spotlightColor ?? theme.light;
  return {
    shape: options.shape === "beam" ? "beam" : "circle",
    fillStops: spotlightFalloff(color, options.softness ?? 0.7),
    edgeStops: spotlightFalloff(color, 1),
    size: Math.max(20, options.spotlightSize ?? 240),
    intensity: unit(options.intensity ?? 0.15) * theme.fill,
    rim: unit(options.borderGlow ?? 0.6) * theme.edge,
    proximity: Math.max(0, options.proximity ?? 80),
    smoothing: unit(options.smoothing ?? 0.3),
    grain: unit(options.grain ?? 0),
    ambient: options.ambient ?? false,
    flare: options.flare ?? true,
  };
}

function fixed(value: number, digits: number): string {
  const text = value.toFixed(digits);
  return Number(text) === 0 ? (0).toFixed(digits) : text;
}

/** The 16 colour stops of the light: full colour to a start point, then a blend
 * of a smoothstep and a bell curve down to nothing at the edge. */
export function spotlightFalloff(color: string, softness: number): string {
  const k = unit(softness);
  const start = Math.pow(1 - k, 1.5) * 0.85;
  const stop = (a: number, p: number) =>
    "color-mix(in srgb, " + color + " " + fixed(a * 100, 2) + "%, transparent) " + fixed(p * 100, 2) + "%";
  const stops = [stop(1, 0)];
  for (let i = 0; i <= 14; i += 1) {
    const p = start + ((1 - start) * i) / 14;
    const b = (p - start) / (1 - start);
    const smooth = 1 - b * b * (3 - 2 * b);
    const bell = Math.exp(-4.6 * b * b) * (1 - Math.pow(b, 6));
    stops.push(stop(smooth + (bell - smooth) * k, p));
  }
  return stops.join(", ");
}

export function spotlightGradient(shape: SpotlightShape, r: number, x: number, y: number, stops: string): string {
  if (shape === "beam") {
    const width = 0.55 * r;
    const height = Math.max(0.6 * r, y + 0.55 * r);
    return "radial-gradient(" + fixed(width, 1) + "px " + fixed(height, 1) + "px at " + fixed(x, 1) + "px 0px, " + stops + ")";
  }
  return "radial-gradient(circle " + fixed(r, 1) + "px at " + fixed(x, 1) + "px " + fixed(y, 1) + "px, " + stops + ")";
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Presence the pointer asks for: 1 inside the card, fading with the square of the distance outside. */
export function presenceForPointer(tx: number, ty: number, width: number, height: number, proximity: number): number {
  const d = Math.hypot(Math.max(0, -tx, tx - width), Math.max(0, -ty, ty - height));
  if (d === 0) return 1;
  if (proximity <= 0) return 0;
  return Math.pow(Math.max(0, 1 - d / proximity), 2);
}

export interface Motion {
  x: number;
  y: number;
  presence: number;
  flare: number;
  clock: number;
}

export interface MotionInputs {
  box: Box;
  /** Centre of the keyboard-focused element, relative to the card. */
  focus: { x: number; y: number } | null;
  /** Pointer in viewport coordinates, when active. */
  pointer: { x: number; y: number } | null;
  pressed: boolean;
  visible: boolean;
  reducedMotion: boolean;
}

function approach(value: number, wanted: number, fraction: number): number {
  const next = value + (wanted - value) * fraction;
  return Math.abs(wanted - next) < 0.002 ? wanted : next;
}

/** One frame of motion; `more` says whether another frame is needed. */
export function stepMotion(m: Motion, s: SpotlightSettings, input: MotionInputs, dt: number): { motion: Motion; more: boolean } {
  const { box, reducedMotion } = input;
  let tx = m.x;
  let ty = m.y;
  let wanted = 0;
  if (input.focus) {
    tx = input.focus.x;
    ty = input.focus.y;
    wanted = 1;
  } else if (input.pointer) {
    tx = input.pointer.x - box.left;
    ty = input.pointer.y - box.top;
    wanted = presenceForPointer(tx, ty, box.width, box.height, s.proximity);
  }
  let clock = m.clock;
  if (wanted < 0.6 && s.ambient && input.visible) {
    if (!reducedMotion) clock += dt;
    const w = (0.6 - wanted) / 0.6;
    const driftX = box.width * (0.5 + 0.34 * Math.sin(0.43 * clock));
    const driftY = box.height * (0.5 + 0.3 * Math.sin(0.61 * clock + 1.3));
    tx += (driftX - tx) * w;
    ty += (driftY - ty) * w;
    wanted = 0.6;
  }
  let x = m.x;
  let y = m.y;
  if (m.presence < 0.02 && wanted > 0 && !s.ambient) {
    x = tx;
    y = ty;
  }
  const a = reducedMotion || s.smoothing === 0 ? 1 : 1 - Math.exp(-dt / (0.015 + 0.22 * s.smoothing));
  x += (tx - x) * a;
  y += (ty - y) * a;
  const b = reducedMotion ? 1 : 1 - Math.exp(-dt / (wanted > m.presence ? 0.1 : 0.32));
  const presence = approach(m.presence, wanted, b);
  const wantedFlare = input.pressed && s.flare && !reducedMotion ? 1 : 0;
  const flare = approach(m.flare, wantedFlare, 1 - Math.exp(-dt / (wantedFlare > m.flare ? 0.05 : 0.28)));
  const more =
    Math.abs(x - tx) > 0.1 ||
    Math.abs(y - ty) > 0.1 ||
    presence !== wanted ||
    flare !== wantedFlare ||
    (s.ambient && input.visible && !reducedMotion);
  return { motion: { x, y, presence, flare, clock }, more };
}

export interface Paint {
  light: string;
  edge: string;
  grainMask: string;
  lightOpacity: number;
  edgeOpacity: number;
  grainOpacity: number;
}

export function paintFor(m: Motion, s: SpotlightSettings): Paint {
  const r = s.size * (1 + 0.2 * m.flare);
  const boost = 1 + 0.7 * m.flare;
  return {
    light: spotlightGradient(s.shape, r, m.x, m.y, s.fillStops),
    edge: spotlightGradient(s.shape, 0.6 * r, m.x, s.shape === "beam" ? 0 : m.y, s.edgeStops),
    grainMask: s.grain > 0 ? spotlightGradient(s.shape, r, m.x, m.y, "#000 0%, transparent 100%") : "none",
    lightOpacity: Math.min(1, m.presence * s.intensity * boost),
    edgeOpacity: Math.min(1, m.presence * s.rim * boost),
    grainOpacity: m.presence * s.grain,
  };
}
