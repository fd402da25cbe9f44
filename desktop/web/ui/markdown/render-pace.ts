// How much newly finished Markdown a streaming view renders in one task. A chunk that
// finishes many blocks at once (a burst from the network, the start of a long answer
// arriving together) renders them over several tasks, each a bounded amount of text,
// so that no task holds the window long; the page catches up within a few frames.

/** Characters of finished blocks a task renders for the first time (at least one block). */
export const paceChars = 1024;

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
  /** The splitter's array of finished blocks (a new one when it starts over). */
  done: readonly string[];
  /** How many of them are on the page. */
  count: number;
}

/** How many of the finished blocks this render shows: those shown before and a pace's worth more. */
export function pacedCount(done: readonly string[], shown: Paced): number {
  if (shown.done !== done) {
    shown.done = done;
    shown.count = 0;
  }
  let count = shown.count;
  for (let budget = paceChars; count < done.length && budget > 0; count += 1) budget -= done[count].length;
  shown.count = count;
  return count;
}
