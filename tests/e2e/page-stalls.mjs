// Watching the page's thread in the real app: WebKit has no long-task observer, so a timer
// loop notes the longest gap between its turns (a task that held the thread delays the next
// turn by its length). Shared by the responsiveness test and its bench.

/** Starts the watch (a fresh one each time). */
export const START_WATCH = `
  if (window.__watch) window.__watch.stop = true;
  const watch = { longest: 0, at: "", stop: false, started: performance.now() };
  window.__watch = watch;
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    if (now - last > watch.longest) watch.longest = now - last;
    last = now;
    if (!watch.stop) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);`;

/** Stops the watch; gives its longest gap and the time since it started, in ms. */
export const READ_WATCH = `
  const watch = window.__watch;
  watch.stop = true;
  return { longest: watch.longest, elapsed: performance.now() - watch.started };`;

/** True when the run has ended and the last answer's body is drawn. */
export const ANSWER_DRAWN = `
  const bodies = document.querySelectorAll(".chat-column .message.assistant .message-body .markdown");
  const body = bodies[bodies.length - 1];
  return document.querySelector(".send-btn.stop") === null && !!body && body.childNodes.length > 0;`;

/** Sends `text`'s answer into a new conversation and waits until it is drawn; gives the
 * longest gap and the time to the finished render. */
export async function streamAnswer({ page, waitInPage, send, service }, question, answer, chunks, timeoutMs = 600_000) {
  await page(`document.querySelector(".threads-new").click();`);
  await waitInPage(`return document.querySelector(".chat-column .message") === null;`, "a new conversation");
  service.control.enqueue("chat", { content: answer, chunks });
  await page(START_WATCH);
  await send(question);
  await waitInPage(`return document.querySelector(".chat-column .message.assistant") !== null;`, "the answer to start", timeoutMs);
  await waitInPage(ANSWER_DRAWN, `the answer to "${question}"`, timeoutMs);
  // A second more: the work that follows the last chunk (the saves among it) counts too.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return page(READ_WATCH);
}

/** Opens the stored conversation titled `title` and waits until its last answer is drawn. */
export async function openConversation({ page, waitInPage }, title, timeoutMs = 120_000) {
  await page(`document.querySelector(".threads-new").click();`);
  await page(START_WATCH);
  await page(
    `const item = [...document.querySelectorAll(".thread-item")].find((el) => el.textContent.includes(arguments[0]));
     if (!item) throw new Error("no conversation " + arguments[0]);
     item.click();`,
    title,
  );
  await waitInPage(ANSWER_DRAWN, `the conversation "${title}"`, timeoutMs);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return page(READ_WATCH);
}
