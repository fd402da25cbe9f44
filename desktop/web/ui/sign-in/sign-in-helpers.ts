/** Time left until `expiresAt` as m:ss (minutes unpadded, may exceed 59). */
export function formatRemaining(expiresAt: string | number, now = Date.now()): string {
  const end = new Date(expiresAt).getTime();
  const left = Number.isFinite(end) ? Math.max(0, end - now) : 0;
  const minutes = Math.floor(left / 60_000);
  const seconds = Math.floor((left % 60_000) / 1000);
  return minutes + ":" + String(seconds).padStart(2, "0");
}

export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Copy failures are ignored.
  }
}

export const pollInterval = 2800;
/** Each poll ends after this long; a late answer then counts as a failed poll. */
export const pollTimeout = 10_000;
