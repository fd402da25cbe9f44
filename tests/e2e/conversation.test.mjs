// A conversation end to end in the real app against the stand-in service: a streamed
// Markdown answer with highlighted code, a tool call approved and denied in the chat with
// the exact command shown, stop, regenerate, an image attachment, and links in answers.
// Screenshots of the conversation in both themes go to build/screenshots/.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { startSignedIn } from "./signed-in-app.mjs";
import { installOpenerStandIn } from "./opener-stand-in.mjs";
import { readPng } from "./png.mjs";
import { saveScreenshot } from "./screenshots.mjs";

let desktop;
let app;
let service;
let workspace;
let opener;
let page;
let waitInPage;
let send;
let waitIdle;

async function click(css) {
  await page(`document.querySelector(arguments[0]).click();`, css);
}

async function clickText(css, text) {
  await page(
    `const [css, text] = arguments;
     const el = [...document.querySelectorAll(css)].find((e) => e.textContent.trim() === text);
     if (!el) throw new Error("no " + css + " with " + text);
     el.click();`,
    css,
    text,
  );
}


// Colours ease into a new theme; the picture is taken once every transition has finished
// and a frame has been drawn after them. Returns the file's path.
async function screenshotIn(theme, name) {
  await page(`document.documentElement.setAttribute("data-theme", arguments[0]);`, theme);
  await waitInPage(
    `return document.getAnimations().every((a) => !(a instanceof CSSTransition) || a.playState !== "running");`,
    "the theme's colours to settle",
  );
  return saveScreenshot(app.session, name, { settleMs: 0 });
}

// Mean brightness (0 to 255) of a picture, from every eighth pixel each way.
function brightness(file) {
  const image = readPng(file);
  let sum = 0;
  let count = 0;
  for (let y = 0; y < image.height; y += 8) {
    for (let x = 0; x < image.width; x += 8) {
      const [r, g, b] = image.at(x, y);
      sum += 0.2126 * r + 0.7152 * g + 0.0722 * b;
      count++;
    }
  }
  return sum / count;
}

const chatCount = () => service.control.log("/v1/chat/completions").length;

before(async () => {
  workspace = mkdtempSync(join(tmpdir(), "cv-e2e-workspace-"));
  const started = await startSignedIn({
    label: "conversation",
    storage: { "cv.workspace": workspace, "cv.permission": "ask" },
    homeSetup: (home) => {
      opener = installOpenerStandIn(home);
    },
  });
  ({ desktop, app, service, page, waitInPage, send, waitIdle } = started);
  desktop.defer(() => import("node:fs").then((fs) => fs.rmSync(workspace, { recursive: true, force: true })));
});

after(async () => {
  await desktop?.stop();
});

it("a message streams in as Markdown with a highlighted code block", async () => {
  const content = "## Plan\n\nFirst a list:\n\n- one\n- two\n\n```js\nconst answer = 42;\nconsole.log(answer);\n```\n\nDone.";
  service.control.enqueue("chat", { content, chunks: content.match(/[\s\S]{1,9}/g), delayMs: 15 });
  await send("What is the answer?");
  await waitInPage(`const b = document.querySelector(".message.assistant .code-block .hljs-keyword"); return b !== null;`, "highlighted code");
  await waitIdle();
  const shown = await page(`const a = document.querySelector(".message.assistant");
    return { h2: a.querySelector("h2")?.textContent, items: a.querySelectorAll("li").length, label: a.querySelector(".code-lang").textContent,
             code: a.querySelector(".code-block code").textContent };`);
  assert.deepEqual(shown, { h2: "Plan", items: 2, label: "js", code: "const answer = 42;\nconsole.log(answer);" });
});

it("regenerate asks again and replaces the answer", async () => {
  const before = chatCount();
  service.control.enqueue("chat", { content: "A second answer." });
  await clickText(".msg-action", "Regenerate");
  await waitInPage(`return [...document.querySelectorAll(".message.assistant")].at(-1)?.textContent.includes("A second answer.");`, "the new answer");
  assert.equal(chatCount(), before + 1);
  assert.equal(await page(`return document.querySelectorAll(".message.assistant").length;`), 1);
});

it("with Ask permission a tool call waits with its exact command; Allow runs it in the workspace", async () => {
  const command = "echo allowed > proof.txt";
  // The tool loop asks without streaming until a reply has no tool call; the answer then streams.
  service.control.enqueue("chat", { toolCall: { tool: "shell", args: { command } } }, { content: "No more tools." }, { content: "The file is written." });
  await send("Implement the change: write the proof file");
  await waitInPage(`return document.querySelector(".approval-box") !== null;`, "the approval box");
  const box = await page(`const b = document.querySelector(".approval-box");
    return { command: b.querySelector("pre").textContent, text: b.textContent };`);
  assert.equal(box.command, command);
  assert.ok(box.text.includes(workspace), box.text);
  assert.equal(existsSync(join(workspace, "proof.txt")), false);
  await screenshotIn("dark", "approval-dark.png");
  await screenshotIn("light", "approval-light.png");
  await page(`document.documentElement.setAttribute("data-theme", "dark");`);
  await clickText(".approval-box button", "Allow");
  await waitInPage(`return document.body.textContent.includes("The file is written.");`, "the answer after the tool");
  await waitIdle();
  assert.equal(readFileSync(join(workspace, "proof.txt"), "utf8").trim(), "allowed");
  const route = await page(`return document.querySelector(".message.assistant:last-child .route-chip")?.textContent ?? "";`);
  assert.equal(route, "Auto · Agent");
});

it("Deny gives the denial and runs nothing", async () => {
  service.control.enqueue(
    "chat",
    { toolCall: { tool: "shell", args: { command: "echo denied > denied.txt" } } },
    { content: "No more tools." },
    { content: "Understood, nothing was run." },
  );
  await send("Implement the other change");
  await waitInPage(`return document.querySelector(".approval-box") !== null;`, "the approval box");
  await clickText(".approval-box button", "Deny");
  await waitInPage(`return document.querySelector(".step-row.is-denied") !== null;`, "the denied step");
  await waitIdle();
  assert.equal(existsSync(join(workspace, "denied.txt")), false);
  const requests = service.control.log("/v1/chat/completions");
  // What goes back to the model is in the prompts' own language.
  assert.ok(requests.at(-1).body.includes("Pengguna menolak alat shell."), requests.at(-1).body.slice(-300));
  await waitInPage(`return document.body.textContent.includes("Understood, nothing was run.");`, "the answer after the denial");
});

it("stop during a stream shows the stopped notice", async () => {
  service.control.enqueue("chat", { content: "This answer never finishes because it stalls.", stall: true, stallAfter: 2 });
  await send("Tell me a long story");
  await waitInPage(`return document.querySelector(".send-btn.stop") !== null && document.querySelector(".message.assistant:last-of-type .typing, .message.assistant:last-of-type .stream-cursor") !== null;`, "the run under way");
  await click(".send-btn.stop");
  await waitIdle();
  await waitInPage(`return document.querySelector(".message.assistant:last-of-type .message-body")?.textContent.includes("Stopped before the answer finished.");`, "the stopped notice");
});

it("an attached image goes to the service as an image part", async () => {
  await page(`const input = document.querySelector('input[data-picker="image"]');
    const bytes = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
    const files = new DataTransfer();
    files.items.add(new File([bytes], "dot.png", { type: "image/png" }));
    input.files = files.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));`);
  await waitInPage(`return document.querySelector(".attach-chip")?.textContent.includes("dot.png") ?? false;`, "the image chip");
  service.control.enqueue("chat", { content: "A single dot." });
  await send("What is in the picture?");
  await waitInPage(`return document.body.textContent.includes("A single dot.");`, "the answer");
  await waitIdle();
  const request = service.control.log("/v1/chat/completions").at(-1);
  const body = JSON.parse(request.body);
  const parts = body.messages.at(-1).content;
  assert.ok(Array.isArray(parts), JSON.stringify(body.messages.at(-1)).slice(0, 200));
  assert.ok(parts.some((p) => p.type === "image_url" && p.image_url.url.startsWith("data:image/png;base64,")));
});

it("an https link in an answer opens the system browser and the page stays put", async () => {
  service.control.enqueue("chat", { content: "See [the docs](https://example.com/docs?a=1) and [local](/etc/passwd)." });
  await send("Where are the docs?");
  await waitInPage(`return document.querySelector('.message.assistant:last-of-type a[href="https://example.com/docs?a=1"]') !== null;`, "the link");
  await waitIdle();
  const before = await app.session.url();
  const notCancelled = await page(`const a = document.querySelector('.message.assistant:last-of-type a[href^="https:"]');
    return a.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, view: window }));`);
  assert.equal(notCancelled, false, "the host takes the click over");
  await opener.waitForOpened("https://example.com/docs?a=1");
  assert.equal(await app.session.url(), before);
  assert.equal(await page(`return document.querySelector('.message.assistant:last-of-type a:not([href])')?.textContent;`), "local");
});

it("a web image in an answer is fetched only when the user clicks its placeholder", async () => {
  // The stand-in service plays the outside server that would log what the address carries.
  const pixel = `${service.url}/pixel.png?leak=SECRET`;
  service.control.enqueue("chat", { content: `Here is the chart:\n\n![chart](${pixel})\n\nAnd a second one ![b](${service.url}/other.png).` });
  await send("Show me the chart");
  await waitInPage(`return document.querySelectorAll(".message.assistant:last-of-type .image-blocked").length === 2;`, "two image placeholders");
  await waitIdle();
  const fetched = (path) => service.control.log(path).length;
  // No image element exists before the click, so nothing can have asked for the address.
  assert.equal(await page(`return document.querySelectorAll(".message.assistant:last-of-type .message-body img").length;`), 0);
  assert.equal(fetched("/pixel.png"), 0, "nothing fetched before the click");
  const label = await page(`return document.querySelector(".message.assistant:last-of-type .image-blocked").textContent;`);
  assert.ok(label.includes(`127.0.0.1:${service.port}`), label);
  await page(`document.querySelector(".chat-scroll").scrollTop = 1e9;`);
  await screenshotIn("dark", "image-placeholder-dark.png");
  await screenshotIn("light", "image-placeholder-light.png");
  await page(`document.documentElement.setAttribute("data-theme", "dark");`);
  await click(".message.assistant:last-of-type .image-blocked");
  // The click puts that one image, and only it, into the page for the web view to load.
  await waitInPage(`return document.querySelector(".message.assistant:last-of-type .message-body img") !== null;`, "the clicked image");
  const shown = await page(`const body = document.querySelector(".message.assistant:last-of-type .message-body");
    return { images: [...body.querySelectorAll("img")].map((i) => i.getAttribute("src")), waiting: body.querySelectorAll(".image-blocked").length };`);
  assert.deepEqual(shown, { images: [pixel], waiting: 1 });
  assert.equal(fetched("/other.png"), 0, "the image not clicked is not fetched");
});

it("a review with its run trace, pictured in both themes, shows it in the colours of each", async () => {
  service.control.enqueue("chat", { content: "Security findings:\n\n```python\ndef check(x):\n    return x > 0\n```" });
  await send("Do a security review of the login module");
  await waitIdle();
  await page(`document.querySelector(".chat-scroll").scrollTop = 1e9;`);
  // The review's run trace, every subagent done, is in the chat's view when the pictures
  // are taken.
  const seen = await page(`const trace = [...document.querySelectorAll(".message.assistant .run-trace")].at(-1);
    const box = trace?.getBoundingClientRect();
    const view = document.querySelector(".chat-scroll").getBoundingClientRect();
    return { rows: trace?.querySelectorAll(".run-row").length ?? 0, done: trace?.querySelectorAll(".run-status.is-done").length ?? 0,
             inView: !!box && box.top >= view.top && box.top < view.bottom };`);
  assert.ok(seen.rows > 0 && seen.done === seen.rows && seen.inView, `the run trace in view: ${JSON.stringify(seen)}`);
  const dark = brightness(await screenshotIn("dark", "conversation-dark.png"));
  const light = brightness(await screenshotIn("light", "conversation-light.png"));
  await page(`document.documentElement.setAttribute("data-theme", "dark");`);
  assert.ok(dark < 100 && light > 155, `the pictures' mean brightness: dark ${dark.toFixed(0)}, light ${light.toFixed(0)}`);
});

it("the settings dialog opens with Ctrl+, and closes on Escape; a screenshot in both themes", async () => {
  // Opened afresh in each theme: with compositing on (as under WebDriver) WebKit leaves the
  // dialog's scrolled contents painted in the old theme's colours after a switch underneath.
  for (const theme of ["light", "dark"]) {
    await page(`document.documentElement.setAttribute("data-theme", arguments[0]);`, theme);
    await page(`window.dispatchEvent(new KeyboardEvent("keydown", { key: ",", ctrlKey: true, bubbles: true }));`);
    await waitInPage(`return document.querySelector(".settings-modal") !== null;`, "the settings dialog");
    await screenshotIn(theme, `settings-${theme}.png`);
    await page(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));`);
    await waitInPage(`return document.querySelector(".settings-modal") === null;`, "the settings dialog closed");
  }
});
