// Ordering, search and age groups of the conversation list, and its time labels.
import type { Thread } from "../../engine/conversation";

export type AgeGroupId = "today" | "yesterday" | "last7" | "older";
export interface AgeGroup {
  id: AgeGroupId;
  label: string;
  threads: Thread[];
}

/** Local midnight n calendar days ago (a 23- or 25-hour day still ends at midnight). */
export function midnightDaysAgo(days: number, now = new Date()): number {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - days).getTime();
}

/** Newest first by `updatedAt` (stable for equal times), then the search. */
export function visibleThreads(threads: Thread[], search: string): Thread[] {
  const sorted = [...threads].sort((a, b) => b.updatedAt - a.updatedAt);
  const needle = search.trim().toLowerCase();
  if (!needle) return sorted;
  return sorted.filter(
    (thread) =>
      thread.title.toLowerCase().includes(needle) ||
      thread.messages.some((message) => message.content.toLowerCase().includes(needle)),
  );
}

export function groupThreadsByAge(
  threads: Thread[],
  labels: Record<AgeGroupId, string>,
  now = new Date(),
): AgeGroup[] {
  const today = midnightDaysAgo(0, now);
  const yesterday = midnightDaysAgo(1, now);
  const week = midnightDaysAgo(7, now);
  const groups: AgeGroup[] = (["today", "yesterday", "last7", "older"] as const).map((id) => ({
    id,
    label: labels[id],
    threads: [],
  }));
  for (const thread of threads) {
    const at = thread.updatedAt;
    const index = at >= today ? 0 : at >= yesterday ? 1 : at >= week ? 2 : 3;
    groups[index].threads.push(thread);
  }
  return groups.filter((group) => group.threads.length > 0);
}

export function threadTimeLabel(stamp: number, locale: string, now = new Date()): string {
  if (!Number.isFinite(stamp)) return "-";
  const date = new Date(stamp);
  const sameDay =
    date.getFullYear() === now.getFullYear() && date.getMonth() === now.getMonth() && date.getDate() === now.getDate();
  return formatter(locale, sameDay ? "time" : "date").format(date);
}

// Building a formatter costs far more than using one; the list formats every item.
const formatters = new Map<string, Intl.DateTimeFormat>();
function formatter(locale: string, kind: "time" | "date"): Intl.DateTimeFormat {
  const key = locale + "|" + kind;
  let format = formatters.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(
      locale,
      kind === "time" ? { hour: "2-digit", minute: "2-digit" } : { day: "numeric", month: "short" },
    );
    formatters.set(key, format);
  }
  return format;
}

export function initials(name: string | null | undefined, email: string): string {
  return (name || email || "").slice(0, 2).toUpperCase();
}
