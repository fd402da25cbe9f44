// A finished answer with many elements is drawn in groups of whole blocks, each placed on the
// shelf on its own: each is built in a task of its own, and only when near the view, so that
// no task builds the elements of the whole answer. Blocks are blocks of their own on the page
// anyway (margins collapse through a group's box), so the groups draw what the whole draws.
import { answerElementCap } from "../markdown/format/format-limits";
import type { FormattedAnswer } from "../markdown/format/format-client";
import type { FormattedBlock } from "../markdown/format/format-protocol";

/** About this many elements to a group (at least one block). */
export const groupElements = 1500;

export interface FormattedGroup {
  /** Where the group starts and ends in the text. */
  start: number;
  end: number;
  /** The group's blocks (and, for the last, what follows them), as a formatted text of its own. */
  answer: FormattedAnswer;
}

/** The groups of `text` formatted as `formatted`, or null when it is drawn whole. The answer's
 * element bound holds over them all: the blocks past it are plain text, as in the whole. */
export function formattedGroups(text: string, formatted: FormattedAnswer): FormattedGroup[] | null {
  if (formatted.whole) return null;
  const done = formatted.done;
  let total = 0;
  let within = done.length;
  for (let i = 0; i < done.length; i++) {
    total += done[i].elements;
    if (total > answerElementCap) {
      within = i;
      total -= done[i].elements;
      break;
    }
  }
  const tail = within === done.length && formatted.plainFrom === null ? formatted.tail : null;
  if (total + (tail?.elements ?? 0) <= groupElements) return null;
  const groups: FormattedGroup[] = [];
  let start = 0;
  let blocks: FormattedBlock[] = [];
  let elements = 0;
  let at = 0;
  for (let i = 0; i < within; i++) {
    const block = done[i];
    if (blocks.length > 0 && elements + block.elements > groupElements) {
      groups.push({ start, end: at, answer: { content: text.slice(start, at), done: blocks, tail: null, plainFrom: null, whole: null } });
      start = at;
      blocks = [];
      elements = 0;
    }
    blocks.push(block);
    elements += block.elements;
    at += block.source.length;
  }
  // The last group: its blocks, then the last block or the plain text, as in the whole.
  let plainFrom = within < done.length ? at : formatted.plainFrom;
  if (tail && total + tail.elements > answerElementCap) plainFrom = at;
  const lastTail = plainFrom === null ? tail : null;
  groups.push({
    start,
    end: text.length,
    answer: { content: text.slice(start), done: blocks, tail: lastTail, plainFrom: plainFrom === null ? null : plainFrom - start, whole: null },
  });
  return groups;
}
