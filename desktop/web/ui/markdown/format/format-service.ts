// The page's one formatting client: the real worker in a browser, the same module in-process
// where there is none (jsdom, Node), where it answers at once.
import { createFormatter } from "./answer-formatter";
import { createFormatClient, type FormatClient, type FormattedAnswer, type PortMaker } from "./format-client";
import { readyMessage } from "./format-protocol";

/** Runs the worker's module on this thread, replying before `post` returns. */
export const inProcessPort: PortMaker = (reply, ready) => {
  const format = createFormatter();
  ready();
  return { post: (request) => reply(format(request)), end: () => {} };
};

const workerPort: PortMaker = (reply, ready) => {
  const worker = new Worker(new URL("./format.worker.ts", import.meta.url), { type: "module" });
  worker.onmessage = (event) => (event.data === readyMessage ? ready() : reply(event.data));
  // A worker that cannot start answers nothing: each answer then turns plain text at its
  // deadline, and the console says why.
  worker.onerror = (event) => console.error("The formatting worker failed:", event.message);
  return { post: (request) => worker.postMessage(request), end: () => worker.terminate() };
};

let client: FormatClient | null = null;

export function formatClient(): FormatClient {
  client ??= createFormatClient(typeof Worker === "function" ? workerPort : inProcessPort);
  return client;
}

/** Replaces the page's client (tests that drive the deadline with their own port and clock). */
export function replaceFormatClient(next: FormatClient | null): void {
  client = next;
}

const formatNowKey = 0;
const formatNowClient = createFormatClient(inProcessPort);

/** `content` formatted on this thread, at once: the snapshot the page has for it, or a
 * format in-process (where there is no worker, and for a text the page no longer holds). */
export function formattedNow(content: string): FormattedAnswer {
  const known = formatClient().finished(content);
  if (known) return known;
  formatNowClient.format(formatNowKey, content);
  return formatNowClient.snapshot(formatNowKey)!;
}
