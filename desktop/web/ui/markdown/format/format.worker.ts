// The formatting worker: Markdown is parsed here, off the page's thread. It says it is ready
// once it has formatted a small sample: the page times its steps from then on, so its own
// start (loading, the first compilation of the parser) never counts against a step's deadline.
import { createFormatter } from "./answer-formatter";
import { readyMessage, type FormatRequest } from "./format-protocol";

const format = createFormatter();
const section = "# a\n\nSome *text* with `code`, a [link](https://a.test) and ~~more~~.\n\n- one\n- two\n\n> quote\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```js\nx\n```\n";
// A few kilobytes of the usual kinds of blocks, so the parser is compiled for them.
const sample = section.repeat(24);
for (let id = 0, more = true; more; id++) more = format({ id, key: -1, content: sample, plainAt: Infinity }).more;
self.onmessage = (event: MessageEvent<FormatRequest>) => {
  self.postMessage(format(event.data));
};
self.postMessage(readyMessage);
