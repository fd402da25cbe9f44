// The cost of one chat call in whole milli-credits. Prices are decimal numbers
// per million tokens, so the sum is computed on exact integers: floating point
// would round 21 tokens at 500 per million (10.5) down to 10.
import type { ChatUsage, ModelEntry } from "./wire-types";

export function creditsFromUsage(usage: ChatUsage | null | undefined, model: ModelEntry | null | undefined): number {
  if (!usage) return 0;
  if (usage.creditsMilli > 0) return usage.creditsMilli;
  if (!model) return 0;
  const input = product(exactDecimal(usage.inputTokens), exactDecimal(model.corvane?.credits_per_1m_input));
  const output = product(exactDecimal(usage.outputTokens), exactDecimal(model.corvane?.credits_per_1m_output));
  const total = sum(input, output);
  // tokens × price per million × 1000 milli = N / 1000, rounded half up.
  const unit = 1000n * 10n ** BigInt(total.scale);
  return Number(floorDiv(total.digits + unit / 2n, unit));
}

/** digits × 10^-scale, exactly. */
interface Decimal {
  digits: bigint;
  scale: number;
}

const zero: Decimal = { digits: 0n, scale: 0 };

// Reads the number's shortest decimal form (what the service wrote), exponent included.
export function exactDecimal(value: unknown): Decimal {
  if (typeof value !== "number" || !Number.isFinite(value)) return zero;
  const match = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]?\d+))?$/i.exec(String(value));
  if (!match) return zero;
  const [, sign, whole, fraction = "", exponent = "0"] = match;
  let digits = BigInt(whole + fraction);
  let scale = fraction.length - Number(exponent);
  if (scale < 0) {
    digits *= 10n ** BigInt(-scale);
    scale = 0;
  }
  return { digits: sign ? -digits : digits, scale };
}

function product(a: Decimal, b: Decimal): Decimal {
  return { digits: a.digits * b.digits, scale: a.scale + b.scale };
}

function sum(a: Decimal, b: Decimal): Decimal {
  const scale = Math.max(a.scale, b.scale);
  const lift = (d: Decimal) => d.digits * 10n ** BigInt(scale - d.scale);
  return { digits: lift(a) + lift(b), scale };
}

function floorDiv(n: bigint, d: bigint): bigint {
  const q = n / d;
  return n % d !== 0n && n < 0n ? q - 1n : q;
}
