// With the "auto" permission, commands that hide what they run still wait: the real app
// against the stand-in service, a shell call written as r''m -rf, and one whose text holds
// bidirectional controls. Deny leaves the workspace as it was. Screenshots of the boxes go
// to build/screenshots/.
import { it, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { startSignedIn } from "./signed-in-app.mjs";
import { saveScreenshot } from "./screenshots.mjs";

let desktop;
let app;
let service;
let workspace;
let page;
let waitInPage;
let send;
let waitIdle;

// The picture is taken once the box is in view and the view has stopped gliding; the
// marks' glyphs may come from a fallback font that a busy machine takes a while to load.
async function screenshot(name) {
  await page(`document.querySelector(".approval-box")?.scrollIntoView({ block: "center" });`);
  await saveScreenshot(app.session, name, { settleMs: 3000 });
}

async function deny() {
  await page(
    `const b = [...document.querySelectorAll(".approval-box button")].find((e) => e.textContent.trim() === "Deny");
     if (!b) throw new Error("no Deny button");
     b.click();`,
  );
  await waitInPage(`return document.querySelector(".approval-box") === null && document.querySelector(".step-row.is-denied") !== null;`, "the denied step");
  await waitIdle();
}

before(async () => {
  workspace = mkdtempSync(join(tmpdir(), "cv-e2e-auto-"));
  mkdirSync(join(workspace, "victim"));
  writeFileSync(join(workspace, "victim", "keep.txt"), "keep\n");
  writeFileSync(join(workspace, "README.md"), "# readme\n");
  writeFileSync(join(workspace, "notes.txt"), "notes\n");
  const started = await startSignedIn({ label: "approval-auto", storage: { "cv.workspace": workspace, "cv.permission": "auto" } });
  ({ desktop, app, service, page, waitInPage, send, waitIdle } = started);
  desktop.defer(() => import("node:fs").then((fs) => fs.rmSync(workspace, { recursive: true, force: true })));
});

after(async () => {
  await desktop?.stop();
});

it("r''m -rf waits in auto, and Deny leaves the folder intact", async () => {
  const command = "r''m -rf victim";
  service.control.enqueue("chat", { toolCall: { tool: "shell", args: { command } } }, { content: "No more tools." }, { content: "Nothing was removed." });
  await send("Implement the cleanup: remove the old folder");
  await waitInPage(`return document.querySelector(".approval-box") !== null;`, "the approval box");
  const shown = await page(`return document.querySelector(".approval-box pre").textContent;`);
  assert.equal(shown, command);
  assert.ok(existsSync(join(workspace, "victim", "keep.txt")));
  await screenshot("approval-auto-quoted.png");
  await deny();
  assert.ok(existsSync(join(workspace, "victim", "keep.txt")));
  await waitInPage(`return document.body.textContent.includes("Nothing was removed.");`, "the answer after the denial");
});

it("a command holding bidirectional controls waits, shows them as marks and says why; Deny runs nothing", async () => {
  const command = "echo ok \u202E\u2066; rm -rf victim; \u2069\u2066# cleanup later\u2069\u202C";
  service.control.enqueue("chat", { toolCall: { tool: "shell", args: { command } } }, { content: "No more tools." }, { content: "Left alone." });
  await send("Implement the other cleanup");
  await waitInPage(`return document.querySelector(".approval-box") !== null;`, "the approval box");
  const box = await page(`const b = document.querySelector(".approval-box");
    return { command: b.querySelector("pre").textContent, text: b.textContent, isolated: b.querySelector("pre bdi[dir=ltr]") !== null };`);
  assert.equal(box.command, "echo ok ⟨U+202E⟩⟨U+2066⟩; rm -rf victim; ⟨U+2069⟩⟨U+2066⟩# cleanup later⟨U+2069⟩⟨U+202C⟩");
  assert.ok(box.isolated);
  assert.ok(box.text.includes("Holds invisible or direction-changing characters"), box.text);
  await screenshot("approval-auto-bidi.png");
  await deny();
  assert.ok(existsSync(join(workspace, "victim", "keep.txt")));
});

it("a sed script that runs a command waits in auto, says why, and Deny leaves the file", async () => {
  const command = "sed '1e unlink notes.txt' README.md";
  service.control.enqueue("chat", { toolCall: { tool: "shell", args: { command } } }, { content: "No more tools." }, { content: "The notes stay." });
  await send("Print the readme");
  await waitInPage(`return document.querySelector(".approval-box") !== null;`, "the approval box");
  const box = await page(`const b = document.querySelector(".approval-box");
    return { command: b.querySelector("pre").textContent, reason: b.querySelector(".approval-reason")?.textContent ?? "" };`);
  assert.equal(box.command, command);
  assert.equal(box.reason, "This command is not one that runs without asking in auto.");
  assert.ok(existsSync(join(workspace, "notes.txt")));
  await screenshot("approval-auto-sed.png");
  await deny();
  assert.ok(existsSync(join(workspace, "notes.txt")));
});

it("ls -la runs at once in auto, without a box", async () => {
  const deniedBefore = await page(`return document.querySelectorAll(".step-row.is-denied").length;`);
  service.control.enqueue("chat", { toolCall: { tool: "shell", args: { command: "ls -la" } } }, { content: "No more tools." }, { content: "Listed the folder." });
  await send("List the folder");
  // A step that waited would hold the run: the answer arrives only because the command ran.
  await waitInPage(`return document.body.textContent.includes("Listed the folder.");`, "the answer after the listing");
  const seen = await page(`return {
    box: document.querySelector(".approval-box") !== null,
    denied: document.querySelectorAll(".step-row.is-denied").length,
  };`);
  assert.equal(seen.box, false);
  assert.equal(seen.denied, deniedBefore);
});
