// The spotlight's frame loop, kept apart from React so it can run on a fake
// clock: events "kick" it, each frame moves the light and paints it, and it
// asks for another frame only while something is still moving.
import { paintFor, stepMotion, type Motion, type SpotlightSettings } from "./spotlight-math";

export interface SpotlightLayers {
  light: HTMLElement;
  grain: HTMLElement;
  edge: HTMLElement;
}

export interface LoopClock {
  requestFrame(callback: (time: number) => void): number;
  cancelFrame(id: number): void;
  now(): number;
}

export const browserClock: LoopClock = {
  requestFrame: (callback) => window.requestAnimationFrame(callback),
  cancelFrame: (id) => window.cancelAnimationFrame(id),
  now: () => performance.now(),
};

export class SpotlightLoop {
  motion: Motion = { x: 0, y: 0, presence: 0, flare: 0, clock: Math.random() * 60 };
  pointer: { x: number; y: number } | null = null;
  private lastPointer = { x: 0, y: 0 };
  focused: Element | null = null;
  pressed = false;
  visible = true;
  framesRun = 0;
  /** Gradient texts as last written, so unchanged ones are not written again. */
  private painted = { light: "", edge: "", grainMask: "" };
  private pending = false;
  private frameId = 0;
  private lastTime = 0;
  private mounted = true;

  constructor(
    private readonly root: () => HTMLElement | null,
    private readonly layers: () => SpotlightLayers | null,
    private readonly settings: () => SpotlightSettings,
    private readonly clock: LoopClock,
    private readonly reducedMotion: boolean,
  ) {}

  kick(): void {
    if (this.pending || !this.mounted) return;
    this.lastTime = this.clock.now();
    this.pending = true;
    this.frameId = this.clock.requestFrame((time) => this.frame(time));
  }

  dispose(): void {
    this.mounted = false;
    if (this.pending) this.clock.cancelFrame(this.frameId);
    this.pending = false;
  }

  private inside(target: unknown): boolean {
    const root = this.root();
    return !!root && target instanceof Node && root.contains(target);
  }

  pointerMove(x: number, y: number, target: EventTarget | null): void {
    this.lastPointer = { x, y };
    this.pointer = this.lastPointer;
    const s = this.settings();
    if (this.motion.presence > 0 || s.proximity > 0 || this.inside(target)) this.kick();
  }

  pointerLeft(): void {
    this.pointer = null;
    this.kick();
  }

  pointerDown(x: number, y: number): void {
    this.lastPointer = { x, y };
    this.pointer = this.lastPointer;
    this.pressed = true;
    this.kick();
  }

  pointerUp(pointerType: string): void {
    const mouse = pointerType === "mouse";
    // Touch and pen leave with the release.
    if (!mouse) this.pointer = null;
    if (!this.pressed && mouse) return;
    this.pressed = false;
    this.kick();
  }

  focusIn(element: Element, keyboardFocus: boolean): void {
    if (keyboardFocus) this.focused = element;
    this.kick();
  }

  focusOut(next: EventTarget | null): void {
    if (this.inside(next)) return;
    this.focused = null;
    this.kick();
  }

  scrolled(): void {
    if (this.pointer || this.motion.presence > 0) this.kick();
  }

  visibility(visible: boolean): void {
    this.visible = visible;
    if (visible) this.kick();
  }

  frame(time: number): void {
    this.pending = false;
    if (!this.mounted) return;
    this.framesRun += 1;
    const dt = Math.min(0.05, Math.max(0.001, (time - this.lastTime) / 1000));
    this.lastTime = time;
    const root = this.root();
    if (!root) return;
    const rect = root.getBoundingClientRect();
    let focus: { x: number; y: number } | null = null;
    if (this.focused && root.contains(this.focused)) {
      const f = this.focused.getBoundingClientRect();
      focus = { x: f.left + f.width / 2 - rect.left, y: f.top + f.height / 2 - rect.top };
    }
    const s = this.settings();
    const step = stepMotion(
      this.motion,
      s,
      {
        box: { left: rect.left, top: rect.top, width: rect.width, height: rect.height },
        focus,
        pointer: this.pointer,
        pressed: this.pressed,
        visible: this.visible,
        reducedMotion: this.reducedMotion,
      },
      dt,
    );
    this.motion = step.motion;
    this.paint(s);
    if (step.more) this.kick();
  }

  private paint(s: SpotlightSettings): void {
    const layers = this.layers();
    if (!layers) return;
    const p = paintFor(this.motion, s);
    if (p.light !== this.painted.light) {
      this.painted.light = p.light;
      layers.light.style.setProperty("background", p.light);
    }
    if (p.edge !== this.painted.edge) {
      this.painted.edge = p.edge;
      layers.edge.style.setProperty("background", p.edge);
    }
    if (p.grainMask !== this.painted.grainMask) {
      this.painted.grainMask = p.grainMask;
      layers.grain.style.setProperty("mask-image", p.grainMask);
      layers.grain.style.setProperty("-webkit-mask-image", p.grainMask);
    }
    layers.light.style.opacity = String(p.lightOpacity);
    layers.edge.style.opacity = String(p.edgeOpacity);
    layers.grain.style.opacity = String(p.grainOpacity);
  }

  /** What was last written, for tests. */
  get paintedTexts(): { light: string; edge: string; grainMask: string } {
    return { ...this.painted };
  }
}
