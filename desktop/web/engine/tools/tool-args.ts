// Readers for the loosely typed arguments a model writes. A model may send any
// JSON value under any key, so every reader accepts unknown input.

/** The value as text; missing and null read as the empty text. */
export function argText(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

/** A JSON number, or a text that holds one; NaN for anything else. */
export function argNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string" && value.trim() !== "") return Number(value);
  return Number.NaN;
}

/** A positive-or-negative number, with `fallback` for missing, 0 and non-numbers. */
export function argNumberOr(value: unknown, fallback: number): number {
  const n = argNumber(value);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
}

/** Anything but missing, null, false, 0 and the empty text counts as true
 * (so the text "false" does). */
export function argFlag(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false && value !== 0 && value !== "";
}
