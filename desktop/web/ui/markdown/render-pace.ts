// How much newly finished Markdown a streaming view renders in one task. A chunk that
// finishes many blocks at once (a burst from the network, the start of a long answer
// arriving together) renders them over several tasks, each a bounded amount of text and of
// elements, so that no task holds the window long; the page catches up within a few frames.
import type { FormattedBlock } from "./format/format-protocol";

/** Characters of finished blocks a task renders for the first time (at least one block). */
export const paceChars = 1024;
/** Elements of finished blocks a task renders for the first time (at least one block). */
export const paceElements = 400;

/**
 * Runs the next part in a task of its own and returns how to cancel it. The bench
 * replaces `schedule` to time those tasks.
 */
export const pacing = {
  schedule(run: () => void): () => void {
    const id = setTimeout(run, 0);
    return () => clearTimeout(id);
  },
};

export interface Paced {
  /** The first finished block when they were counted (another one when the answer starts over). */
  first: FormattedBlock | undefined;
  /** How many of them are on the page. */
  count: number;
}

/** How many of the finished blocks this render shows: those shown before and a pace's worth more. */
export function pacedCount(done: readonly FormattedBlock[], shown: Paced): number {
  if (shown.first !== done[0]) {
    shown.first = done[0];
    shown.count = 0;
  }
  let count = Math.min(shown.count, done.length);
  let chars = paceChars;
  let elements = paceElements;
  for (; count < done.length && chars > 0 && elements > 0; count += 1) {
    chars -= done[count].source.length;
    elements -= done[count].elements;
  }
  shown.count = count;
  return count;
}
