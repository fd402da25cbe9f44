// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import {
  effectiveSettings,
  paintFor,
  presenceForPointer,
  spotlightFalloff,
  spotlightGradient,
  stepMotion,
  type MotionInputs,
} from "./spotlight-math";
import { SpotlightLoop, type LoopClock } from "./spotlight-loop";
import { SpotlightCard } from "./SpotlightCard";

afterEach(cleanup);

describe("light shape", () => {
  it("writes 16 stops with two decimals; the default softness holds full colour to 13.97 %", () => {
    const stops = spotlightFalloff("#fff", 0.7).split(", color-mix");
    expect(stops).toHaveLength(16);
    expect(stops[0]).toBe("color-mix(in srgb, #fff 100.00%, transparent) 0.00%");
    expect(stops[1]).toBe("(in srgb, #fff 100.00%, transparent) 13.97%");
    expect(stops[7]).toBe("(in srgb, #fff 48.08%, transparent) 50.84%");
    expect(stops[15]).toBe("(in srgb, #fff 0.00%, transparent) 100.00%");
  });

  it("softness 0 is a disc ending between 85 % and 100 %; out-of-range softness is clamped", () => {
    const disc = spotlightFalloff("red", 0);
    expect(disc).toContain("red 100.00%, transparent) 85.00%");
    expect(disc.endsWith("red 0.00%, transparent) 100.00%")).toBe(true);
    expect(spotlightFalloff("red", -3)).toBe(disc);
    expect(spotlightFalloff("red", 9)).toBe(spotlightFalloff("red", 1));
  });

  it.each([
    ["circle", 100, 12.34, 5.06, "radial-gradient(circle 100.0px at 12.3px 5.1px, S)"],
    ["beam", 100, 40, 10, "radial-gradient(55.0px 65.0px at 40.0px 0px, S)"],
    ["beam", 100, 40, 0, "radial-gradient(55.0px 60.0px at 40.0px 0px, S)"],
  ] as const)("%s gradient r=%d x=%d y=%d", (shape, r, x, y, text) => {
    expect(spotlightGradient(shape, r, x, y, "S")).toBe(text);
  });

  it.each([
    [{ spotlightSize: 10 }, "size", 20],
    [{ intensity: 2 }, "intensity", 1],
    [{ shape: "star" }, "shape", "circle"],
    [{ theme: "sepia", intensity: 1 }, "intensity", 1],
    [{ theme: "light", intensity: 1 }, "intensity", 0.28],
    [{ theme: "light", borderGlow: 1 }, "rim", 0.7],
    [{ proximity: -5 }, "proximity", 0],
    [{ smoothing: 3 }, "smoothing", 1],
  ] as const)("%j gives %s %s", (options, field, value) => {
    expect(effectiveSettings(options)[field]).toBe(value);
  });

  it("the light theme's default colour is near-black", () => {
    expect(effectiveSettings({ theme: "light" }).fillStops).toContain("#18181b");
  });

  it("grain 0 leaves the grain layer transparent and unmasked", () => {
    const p = paintFor({ x: 1, y: 1, presence: 1, flare: 0, clock: 0 }, effectiveSettings({ grain: 0 }));
    expect(p.grainMask).toBe("none");
    expect(p.grainOpacity).toBe(0);
  });
});

describe("presence by proximity", () => {
  it.each([
    [50, 50, 80, 1],
    [140, 50, 80, 0.25],
    [180, 50, 80, 0],
    [200, 50, 80, 0],
    [140, 50, 0, 0],
    [50, 50, 0, 1],
  ])("pointer at %d,%d with proximity %d wants %d", (x, y, proximity, wanted) => {
    expect(presenceForPointer(x, y, 100, 100, proximity)).toBeCloseTo(wanted, 10);
  });
});

const box = { left: 0, top: 0, width: 100, height: 100 };
function inputs(over: Partial<MotionInputs>): MotionInputs {
  return { box, focus: null, pointer: null, pressed: false, visible: true, reducedMotion: false, ...over };
}

describe("motion", () => {
  const rest = { x: 0, y: 0, presence: 0, flare: 0, clock: 0 };

  it("appears at the pointer instead of gliding from its old place", () => {
    const { motion } = stepMotion({ ...rest, x: 5, y: 5 }, effectiveSettings({}), inputs({ pointer: { x: 70, y: 30 } }), 0.016);
    expect([motion.x, motion.y]).toEqual([70, 30]);
  });

  it("with reduced motion follows without lag, changes presence at once and never flares", () => {
    const s = effectiveSettings({ smoothing: 1 });
    const { motion, more } = stepMotion({ ...rest, x: 10, y: 10, presence: 0.5 }, s, inputs({ pointer: { x: 80, y: 20 }, pressed: true, reducedMotion: true }), 0.016);
    expect(motion).toMatchObject({ x: 80, y: 20, presence: 1, flare: 0 });
    expect(more).toBe(false);
  });

  it("an ambient card under reduced motion stands still at presence 0.6", () => {
    const s = effectiveSettings({ ambient: true });
    let m = { ...rest, clock: 3 };
    for (let i = 0; i < 5; i += 1) m = stepMotion(m, s, inputs({ reducedMotion: true }), 0.05).motion;
    expect(m.clock).toBe(3);
    expect(m.presence).toBe(0.6);
  });

  it("keyboard focus lights the element's centre at full presence wherever the pointer is", () => {
    const { motion } = stepMotion(rest, effectiveSettings({}), inputs({ focus: { x: 30, y: 40 }, pointer: { x: 900, y: 900 }, reducedMotion: true }), 0.016);
    expect(motion).toMatchObject({ x: 30, y: 40, presence: 1 });
  });
});

function fakeClock() {
  let now = 0;
  const queue = new Map<number, (t: number) => void>();
  let next = 1;
  const clock: LoopClock = {
    requestFrame: (cb) => {
      queue.set(next, cb);
      return next++;
    },
    cancelFrame: (id) => void queue.delete(id),
    now: () => now,
  };
  /** Runs frames 16 ms apart until none is asked for or the limit is reached; returns how many ran. */
  const run = (limit = 1000) => {
    let ran = 0;
    while (queue.size > 0 && ran < limit) {
      const [id, cb] = queue.entries().next().value as [number, (t: number) => void];
      queue.delete(id);
      now += 16;
      cb(now);
      ran += 1;
    }
    return ran;
  };
  return { clock, run, pending: () => queue.size };
}

function loopOver(card: HTMLElement, options = {}) {
  const layers = { light: document.createElement("span"), grain: document.createElement("span"), edge: document.createElement("span") };
  const fake = fakeClock();
  const settings = effectiveSettings(options);
  const loop = new SpotlightLoop(() => card, () => layers, () => settings, fake.clock, false);
  return { loop, fake, layers };
}

function cardAt(left: number, top: number, width: number, height: number): HTMLElement {
  const card = document.createElement("div");
  card.getBoundingClientRect = () => ({ left, top, width, height, right: left + width, bottom: top + height, x: left, y: top, toJSON() {} }) as DOMRect;
  document.body.appendChild(card);
  return card;
}

describe("frame loop", () => {
  it("settles and then runs no frame until an event kicks it", () => {
    const { loop, fake } = loopOver(cardAt(0, 0, 200, 100));
    loop.pointerMove(100, 50, null);
    const frames = fake.run();
    expect(frames).toBeGreaterThan(3);
    expect(frames).toBeLessThan(1000);
    expect(fake.pending()).toBe(0);
    expect(loop.motion.presence).toBe(1);
    loop.pointerMove(100, 50, null);
    expect(fake.run()).toBe(1);
  });

  it("writes gradient texts only when they change, opacities every frame", () => {
    const { loop, fake, layers } = loopOver(cardAt(0, 0, 200, 100));
    const setLight = vi.spyOn(layers.light.style, "setProperty");
    loop.pointerMove(100, 50, null);
    fake.run();
    const writes = setLight.mock.calls.length;
    loop.pointerMove(100, 50, null);
    fake.run();
    expect(setLight.mock.calls.length).toBe(writes);
    expect(loop.paintedTexts.light).toContain("at 100.0px 50.0px");
  });

  it("an ambient card keeps drifting while visible and stops when hidden", () => {
    const { loop, fake } = loopOver(cardAt(0, 0, 200, 100), { ambient: true });
    loop.kick();
    expect(fake.run(50)).toBe(50);
    loop.visibility(false);
    const more = fake.run();
    expect(more).toBeLessThan(1000);
    expect(fake.pending()).toBe(0);
  });

  it("pressing flares, releasing a mouse that never pressed does not kick", () => {
    const { loop, fake } = loopOver(cardAt(0, 0, 200, 100));
    loop.pointerDown(50, 50);
    fake.run(5);
    expect(loop.motion.flare).toBeGreaterThan(0);
    loop.pointerUp("mouse");
    fake.run();
    expect(loop.motion.flare).toBe(0);
    loop.pointerUp("mouse");
    expect(fake.pending()).toBe(0);
  });

  it("a long pause is capped at 50 ms of motion", () => {
    const { loop, fake } = loopOver(cardAt(0, 0, 200, 100));
    loop.pointerMove(100, 50, null);
    fake.run(1);
    loop.pointerLeft();
    // The frame arrives a whole second late.
    fake.clock.now = () => 5000;
    const before = loop.motion.presence;
    loop.frame(6000);
    expect(loop.motion.presence).toBeCloseTo(before - before * (1 - Math.exp(-0.05 / 0.32)), 6);
  });
});

describe("SpotlightCard", () => {
  it("renders a button with its layers, theme properties and the given style after them", () => {
    const onClick = vi.fn();
    const fake = fakeClock();
    const { container } = render(
      <SpotlightCard as="button" theme="light" className="extra" style={{ "--spotlight-card-surface": "red" } as never} onClick={onClick} clock={fake.clock}>
        <span>label</span>
      </SpotlightCard>,
    );
    const button = container.querySelector("button.spotlight-card.extra") as HTMLButtonElement;
    expect(button.type).toBe("button");
    expect(button.style.getPropertyValue("--spotlight-card-surface")).toBe("red");
    expect(button.style.getPropertyValue("--spotlight-card-border")).toBe("rgba(24, 24, 27, 0.1)");
    const layers = Array.from(button.children).map((c) => c.className || c.tagName);
    expect(layers).toEqual(["spotlight-card__light", "spotlight-card__grain", "SPAN", "spotlight-card__border", "spotlight-card__edge"]);
    for (const layer of button.querySelectorAll("[class^=spotlight-card__]")) expect(layer.getAttribute("aria-hidden")).toBe("true");
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalled();
  });

  it("lights for keyboard focus only, and stops asking for frames once unmounted", () => {
    const fake = fakeClock();
    const view = render(<SpotlightCard as="button" clock={fake.clock} proximity={0}>x</SpotlightCard>);
    const button = view.container.querySelector("button")!;
    act(() => void fake.run());
    const matches = vi.spyOn(button, "matches").mockReturnValue(false);
    act(() => button.focus());
    act(() => void fake.run());
    expect(button.querySelector<HTMLElement>(".spotlight-card__light")!.style.opacity).toBe("0");
    button.blur();
    matches.mockReturnValue(true);
    act(() => button.focus());
    act(() => void fake.run());
    expect(Number(button.querySelector<HTMLElement>(".spotlight-card__light")!.style.opacity)).toBeCloseTo(0.15, 5);
    view.unmount();
    expect(fake.pending()).toBe(0);
  });
});
