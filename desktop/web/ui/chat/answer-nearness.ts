// Which finished answers are worth building: those within the kept distance of the view.
// An answer never built stands as an empty placeholder as high as its estimate, so the
// scrollbar and the positions around it stay roughly right until it comes near.

/** How far beyond the visible part of the list an answer stays drawn, in views. */
export const keepDrawnViews = 1.5;
/** The same distance for an IntersectionObserver's root margin. */
export const keepDrawnMargin = `${keepDrawnViews * 100}% 0px`;

export interface Span {
  top: number;
  bottom: number;
}

/** True when `box` lies within `views` view heights above or below `view` (both in one frame). */
export function nearView(box: Span, view: Span, views = keepDrawnViews): boolean {
  const reach = (view.bottom - view.top) * views;
  return box.bottom >= view.top - reach && box.top <= view.bottom + reach;
}

/** Indices of the boxes within `views` view heights of the view, from the end of the list
 * (where it opens) upwards. */
export function answersToBuild(boxes: readonly Span[], view: Span, views = keepDrawnViews): number[] {
  const near: number[] = [];
  for (let i = boxes.length - 1; i >= 0; i--) if (nearView(boxes[i], view, views)) near.push(i);
  return near;
}

// The answer column is about 700 px wide at 14 px with a line height of 24 px: about 95
// characters to a line of prose. Code and table rows take a line each; blank lines are the
// gaps between blocks.
const lineHeight = 24;
const charsPerLine = 95;
const blockGap = 12;

/** A rough height in pixels for an answer's body, from its Markdown source. */
export function estimatedAnswerHeight(content: string): number {
  let lines = 0;
  let gaps = 0;
  for (const line of content.split("\n")) {
    if (line.trim() === "") gaps += 1;
    else lines += Math.max(1, Math.ceil(line.length / charsPerLine));
  }
  return Math.round(lines * lineHeight + gaps * blockGap);
}
