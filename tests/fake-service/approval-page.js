// What a person needs to sign in by hand: the verification address shows the user code
// with Approve and Deny buttons, and a chat with nothing queued answers in Markdown.

const escapeHtml = (text) =>
  String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);

/** The page at /device?code=...; its buttons post to /device/approve or /device/deny
 * (beneath the service's path prefix, when it has one). */
export function approvalPage(code, status, prefix = "") {
  const note =
    status === "approved"
      ? "<p class=ok>Approved. Return to Corvane Studio.</p>"
      : status === "denied"
        ? "<p class=no>Denied.</p>"
        : status === "unknown"
          ? "<p class=no>Unknown or expired code.</p>"
          : "";
  const buttons =
    status === "pending"
      ? `<form method=post action="${escapeHtml(prefix)}/device/approve"><input type=hidden name=code value="${escapeHtml(code)}"><button>Approve</button></form>
<form method=post action="${escapeHtml(prefix)}/device/deny"><input type=hidden name=code value="${escapeHtml(code)}"><button class=deny>Deny</button></form>`
      : "";
  return `<!doctype html><html lang=en><head><meta charset=utf-8><title>Approve this device</title>
<style>body{font:15px system-ui,sans-serif;background:#0b0b0c;color:#f2f3f5;display:grid;place-items:center;min-height:90vh}
main{background:#141416;border:1px solid #333;border-radius:14px;padding:28px 32px;min-width:320px}
code{display:block;font-size:28px;letter-spacing:.13em;margin:14px 0 20px}form{display:inline}
button{font:inherit;padding:8px 16px;border-radius:9px;border:0;background:#315bff;color:#fff;margin-right:8px;cursor:pointer}
button.deny{background:#2a2a2e}.ok{color:#6fd6a8}.no{color:#ef7a72}</style></head>
<body><main><h1>Approve this device</h1><p>Corvane Studio asks to sign in with this code:</p>
<code>${escapeHtml(code)}</code>${buttons}${note}</main></body></html>`;
}

/** A short Markdown answer quoting the question: a heading, a list and a code block. */
export function markdownAnswer(question) {
  const quoted = String(question ?? "").trim().split("\n").join("\n> ");
  return [
    "## Answer from the local test service",
    "",
    "> " + (quoted || "(empty question)"),
    "",
    "- This reply comes from `tests/fake-service`.",
    "- Nothing was sent anywhere outside this machine.",
    "",
    "```js",
    'console.log("Hello from the stand-in service");',
    "```",
  ].join("\n");
}

/** The last user message's text of a chat request body. */
export function lastQuestion(body) {
  const messages = Array.isArray(body?.messages) ? body.messages : [];
  for (let i = messages.length - 1; i >= 0; i -= 1) {
    const message = messages[i];
    if (message?.role !== "user") continue;
    if (typeof message.content === "string") return message.content;
    if (Array.isArray(message.content)) {
      return message.content.filter((part) => part?.type === "text").map((part) => part.text).join("\n");
    }
  }
  return "";
}
