// Shared fixtures of the chat view's tests.
import type { ReactElement } from "react";
import { render } from "@testing-library/react";
import { vi } from "vitest";
import type { ThreadMessage } from "../../engine/conversation";
import { LanguageContext, languageValue } from "../lang/language";
import type { Lang } from "../lang/translate";

export function renderIn(lang: Lang, ui: ReactElement) {
  const value = languageValue(lang);
  const wrap = (node: ReactElement) => <LanguageContext.Provider value={value}>{node}</LanguageContext.Provider>;
  const view = render(wrap(ui));
  return { ...view, rerender: (next: ReactElement) => view.rerender(wrap(next)) };
}

let counter = 0;
export function answer(over: Partial<ThreadMessage> = {}): ThreadMessage {
  counter += 1;
  return {
    id: "a" + counter,
    role: "assistant",
    content: "",
    createdAt: new Date(2026, 0, 2, 9, 5).getTime(),
    agentId: "auto",
    modelId: "m",
    ...over,
  };
}

export function request(content: string, over: Partial<ThreadMessage> = {}): ThreadMessage {
  counter += 1;
  return { id: "u" + counter, role: "user", content, createdAt: 0, agentId: "auto", modelId: "m", ...over };
}

// The chat list as the test lays it out: the boxes `selector` finds one after another,
// each as high as its box
// while empty (its estimate, or the height it kept) and `builtHeight` once drawn, in a
// view `viewHeight` high. Everything else takes no room.
export const viewHeight = 600;
export const builtHeight = 500;
export function layOutList(selector: string) {
  const bodies = () => Array.from(document.querySelectorAll<HTMLElement>(selector));
  const heightOf = (el: HTMLElement) => (el.childNodes.length > 0 ? builtHeight : parseFloat(el.style.height) || 0);
  const total = () => bodies().reduce((sum, el) => sum + heightOf(el), 0);
  let top = 0;
  const isList = (el: Element) => el.classList.contains("chat-scroll");
  const rect = (y: number, height: number) => ({ top: y, bottom: y + height, height, left: 0, right: 0, width: 0, x: 0, y }) as DOMRect;
  vi.spyOn(Element.prototype, "scrollTop", "get").mockImplementation(function (this: Element) {
    return isList(this) ? top : 0;
  });
  vi.spyOn(Element.prototype, "scrollTop", "set").mockImplementation(function (this: Element, value: number) {
    if (isList(this)) top = Math.max(0, Math.min(value, total() - viewHeight));
  });
  vi.spyOn(Element.prototype, "scrollHeight", "get").mockImplementation(function (this: Element) {
    return isList(this) ? total() : 0;
  });
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    if (isList(this)) return rect(0, viewHeight);
    let y = -top;
    for (const el of bodies()) {
      if (el === this) return rect(y, heightOf(el));
      y += heightOf(el);
    }
    return rect(0, 0);
  });
  Element.prototype.scrollTo = function (this: Element, options?: ScrollToOptions | number) {
    if (typeof options === "object") this.scrollTop = options.top ?? 0;
  } as Element["scrollTo"];
  return { bodies, scrollTop: () => top };
}
