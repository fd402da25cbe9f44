import { afterEach, describe, expect, it, vi } from "vitest";
import { cachedMarkup, forgetMarkup } from "./answer-markup-cache";

afterEach(forgetMarkup);

describe("the markup of answers built lately", () => {
  it("is built once per text and language, and the least recently used goes first past the limit", () => {
    const build = vi.fn((text: string) => `<p>${text}</p>`);
    const get = (text: string, lang = "en") => cachedMarkup(text, lang, () => build(text), 30);
    expect(get("one")).toBe("<p>one</p>");
    get("one");
    get("one", "id");
    expect(build).toHaveBeenCalledTimes(2);
    get("two"); // 10 + 10 + 10 characters: all kept
    get("one"); // "one" in English is now the youngest
    get("three"); // 12 more: the oldest go until 30 or less is held
    build.mockClear();
    get("one");
    get("three");
    expect(build).not.toHaveBeenCalled();
    get("one", "id");
    get("two");
    expect(build).toHaveBeenCalledTimes(2);
  });

  it("keeps nothing larger than the limit", () => {
    const build = vi.fn(() => "x".repeat(31));
    cachedMarkup("big", "en", build, 30);
    cachedMarkup("big", "en", build, 30);
    expect(build).toHaveBeenCalledTimes(2);
  });
});
