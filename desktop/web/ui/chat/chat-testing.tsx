// Shared fixtures of the chat view's tests.
import type { ReactElement } from "react";
import { render } from "@testing-library/react";
import type { ThreadMessage } from "../../engine/types";
import { LanguageContext, languageValue } from "../component-language";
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
