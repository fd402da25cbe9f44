import { expect, test } from "vitest";
import type { ChatUsage, ModelEntry } from "./wire-types";
import { creditsFromUsage } from "./credits";

const model = (input: number, output: number): ModelEntry => ({
  id: "m",
  display_name: "M",
  corvane: { credits_per_1m_input: input, credits_per_1m_output: output },
});
const usage = (inputTokens: number, outputTokens: number, creditsMilli = 0): ChatUsage => ({
  inputTokens,
  outputTokens,
  creditsMilli,
});

test.each([
  ["the price example", usage(2000, 500), model(150, 600), 600],
  ["the service's own figure wins", usage(2000, 500, 250), model(150, 600), 250],
  ["no usage", null, model(150, 600), 0],
  ["no model", usage(2000, 500), null, 0],
  ["a model without prices", usage(2000, 500), { id: "m", display_name: "M" }, 0],
  // Exact halves round up, where floating point lands just below them.
  ["21 tokens at 500 (10.5)", usage(21, 0), model(500, 0), 11],
  ["1 token at 500 (0.5)", usage(1, 0), model(500, 0), 1],
  ["1 token at 499.9 (0.4999)", usage(1, 0), model(499.9, 0), 0],
  ["decimal prices (3 × 0.1 + 3 × 0.2 → 0.0009)", usage(3, 3), model(0.1, 0.2), 0],
  ["decimal prices on both sides summing to a half", usage(1, 1), model(250.25, 249.75), 1],
  ["just under a half", usage(3, 1), model(166.5, 0.4), 0],
  ["a price written with an exponent (1e-7)", usage(5_000_000_000, 0), model(1e-7, 0), 1],
])("%s", (_name, u, m, expected) => {
  expect(creditsFromUsage(u, m)).toBe(expected);
});
