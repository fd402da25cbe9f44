import { describe, expect, it } from "vitest";
import { answersToBuild, estimatedAnswerHeight, nearView } from "./answer-nearness";

// A view 600 px high at 1,000–1,600 in the list: answers within 900 px of it are built.
const view = { top: 1000, bottom: 1600 };

describe("which answers are built", () => {
  it.each([
    ["in the view", { top: 1200, bottom: 1300 }, true],
    ["across the view", { top: 0, bottom: 5000 }, true],
    ["ending just within the distance above", { top: 0, bottom: 100 }, true],
    ["ending beyond the distance above", { top: 0, bottom: 99 }, false],
    ["starting just within the distance below", { top: 2500, bottom: 3000 }, true],
    ["starting beyond the distance below", { top: 2501, bottom: 3000 }, false],
  ])("an answer %s: %s", (_, box, near) => {
    expect(nearView(box, view)).toBe(near);
  });

  it("are those near the view, from the end of the list upwards", () => {
    const boxes = [0, 1, 2, 3, 4, 5].map((i) => ({ top: i * 400, bottom: i * 400 + 400 }));
    expect(answersToBuild(boxes, { top: 2000, bottom: 2400 })).toEqual([5, 4, 3]);
    expect(answersToBuild(boxes, { top: 0, bottom: 400 })).toEqual([2, 1, 0]);
  });

  it("an unbuilt answer stands in a box that grows with its text, lines and blocks", () => {
    const prose = "word ".repeat(200);
    expect(estimatedAnswerHeight("")).toBeLessThan(estimatedAnswerHeight("Short."));
    expect(estimatedAnswerHeight(prose)).toBeGreaterThan(estimatedAnswerHeight(prose.slice(0, 400)));
    expect(estimatedAnswerHeight("a\nb\nc")).toBeGreaterThan(estimatedAnswerHeight("a b c"));
  });
});
