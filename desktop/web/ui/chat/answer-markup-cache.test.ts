import { afterEach, describe, expect, it, vi } from "vitest";
import { cachedMarkup, forgetAnswersMarkup, forgetMarkup } from "./answer-markup-cache";

afterEach(forgetMarkup);

describe("the markup of answers built lately", () => {
  it("is built once per text and language, and the least recently used goes first past the limit", () => {
    const build = vi.fn((text: string) => `<p>${text}</p>`);
    const get = (text: string, lang = "en") => cachedMarkup(text, lang, () => build(text), text, 30);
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
    cachedMarkup("big", "en", build, "big", 30);
    cachedMarkup("big", "en", build, "big", 30);
    expect(build).toHaveBeenCalledTimes(2);
  });

  it("lets go of the markup of forgotten answers, the parts drawn for them too, and of nothing else", () => {
    const build = vi.fn((text: string) => `<p>${text}</p>`);
    // [text, the whole answer it is drawn for]
    const drawn = [["gone", "gone"], ["head of a long one", "a long one"], ["kept", "kept"], ["head of another", "another"]];
    const draw = () => drawn.forEach(([text, answer]) => cachedMarkup(text, "en", () => build(text), answer, 200));
    draw();
    forgetAnswersMarkup(["gone", "a long one", "never drawn"]);
    build.mockClear();
    draw();
    expect(build.mock.calls).toEqual([["gone"], ["head of a long one"]]);
  });

  it("counts what it let go of out of what it holds", () => {
    const build = (text: string) => () => `<p>${text}</p>`;
    cachedMarkup("first", "en", build("first"), "first", 30); // 12 characters
    cachedMarkup("second", "en", build("second"), "second", 30); // 13
    forgetAnswersMarkup(["second"]);
    cachedMarkup("third!", "en", build("third!"), "third!", 30); // 13: 25 held, "first" stays
    const again = vi.fn(build("first"));
    cachedMarkup("first", "en", again, "first", 30);
    expect(again).not.toHaveBeenCalled();
  });
});
