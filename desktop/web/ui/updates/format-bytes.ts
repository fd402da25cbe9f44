/** A download size: megabytes with one decimal from 1 MiB up, else whole kilobytes (at least 1). */
export function formatBytes(n: number | null | undefined): string {
  if (!n) return "0 MB";
  const mb = n / 1_048_576;
  if (mb >= 1) return `${mb.toFixed(1)} MB`;
  return `${Math.max(1, Math.round(n / 1024))} KB`;
}
