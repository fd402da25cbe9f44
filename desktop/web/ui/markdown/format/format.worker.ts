// The formatting worker: Markdown is parsed here, off the page's thread.
import { createFormatter } from "./answer-formatter";
import type { FormatRequest } from "./format-protocol";

const format = createFormatter();
self.onmessage = (event: MessageEvent<FormatRequest>) => {
  self.postMessage(format(event.data));
};
