// The bounds that keep formatting an answer off the page's critical path, whatever the text.

/** A formatting step (one window of the block split, or a few blocks' trees) not done within
 * this many milliseconds is abandoned: the worker is ended and started again, and the answer
 * is plain text from the block it was on. */
export const formatBudgetMs = 100;

/** The budget of an answer's steps tried again after one was late (a busy machine). */
export const lenientBudgetMs = 5 * formatBudgetMs;

/** The longest a worker may take to start (load and compile) before its first step is timed. */
export const startBudgetMs = 10_000;

/** Characters of finished blocks whose trees one step makes (at least one block). */
export const stepChars = 512;

/** Elements an answer may make; the blocks past them are plain text. */
export const answerElementCap = 12_000;
