// What the page and the formatting worker say to each other: the page sends an answer's
// text, the worker answers with one step's worth of its blocks and their trees.
import type { Root as HastRoot } from "hast";

export interface FormattedBlock {
  /** The block's Markdown source. */
  source: string;
  /** Its tree, or null when the block is shown as plain text (past the parser's limits). */
  tree: HastRoot | null;
  /** Elements the tree holds. */
  elements: number;
}

export interface FormatRequest {
  id: number;
  /** Which answer (a view's own number): the worker keeps each answer's split between steps. */
  key: number;
  content: string;
  /** Blocks starting at or past this offset are plain text (a step there ran out of time before). */
  plainAt: number;
}

export interface FormatReply {
  id: number;
  key: number;
  /** True when `done` starts the finished blocks afresh (the first step, or a text that was replaced). */
  restart: boolean;
  /** Finished blocks added since the last reply, in order. */
  done: FormattedBlock[];
  /** True when the worker has more to do for this text; then the fields below are not set. */
  more: boolean;
  /** The last block (it may still grow; its source may be blank). */
  tail: FormattedBlock | null;
  /** Where plain text starts, or null. */
  plainFrom: number | null;
  /** The whole text's block, when it renders whole. */
  whole: FormattedBlock | null;
}

/** What the worker sends once, when it is ready for its first request. */
export const readyMessage = "ready";
