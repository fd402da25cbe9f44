import { afterEach, describe, expect, test } from "vitest";
import { setCurrentLang } from "../../ui/lang/translate";
import { approvalDetails } from "./approval-details";
import { newStep, stepLabel } from "../tools/tool-steps";
import type { ToolContext } from "../tools/tool-types";

afterEach(() => setCurrentLang("id"));

describe("step labels name what the tool acts on", () => {
  test.each<[string, Record<string, unknown>, string]>([
    ["shell", { command: "npm test" }, "Running command · npm test"],
    // A stray path must not stand in for the command that runs.
    ["shell", { path: "README.md", command: "rm -rf build" }, "Running command · rm -rf build"],
    ["shell", { command: "x".repeat(120) }, "Running command · " + "x".repeat(90)],
    ["desktop", { path: "a.txt", action: "click" }, "Controlling the desktop · click"],
    ["fs_write", { command: "ls", path: "a.txt" }, "Writing file · a.txt"],
    ["fs_list", {}, "Listing folder"],
    ["screenshot", { path: "x.png" }, "Taking a screenshot"],
    ["grep", {}, "grep"],
    ["grep", { path: 0, command: "foo" }, "grep · foo"],
  ])("%s %j", (tool, args, label) => {
    setCurrentLang("en");
    expect(stepLabel(tool, args)).toBe(label);
  });

  test("a new step keeps the arguments as the model wrote them", () => {
    const args = { path: "a.txt", content: "hi" };
    const step = newStep("fs_write", args, "awaiting");
    expect(step).toMatchObject({ tool: "fs_write", label: "Menulis file · a.txt", args, status: "awaiting" });
    expect(step.id).toMatch(/^[0-9a-f-]{36}$/);
  });
});

describe("approval details show the whole call as it will run", () => {
  const ctx: ToolContext = { workspace: "C:\\proj", mode: "ask" };
  const long = "git commit -m '" + "y".repeat(200) + "'";
  const content = Array.from({ length: 25 }, (_, i) => "line " + i + " é").join("\n");

  test.each<[string, Record<string, unknown>, ToolContext, object]>([
    ["shell", { command: long, path: "README.md" }, ctx, { kind: "shell", command: long, cwd: "C:\\proj" }],
    ["shell", { command: "dir", cwd: "src" }, ctx, { kind: "shell", command: "dir", cwd: "C:\\proj\\src" }],
    ["shell", { command: "dir" }, { workspace: "", mode: "full" }, { kind: "shell", command: "dir", cwd: "" }],
    [
      "shell",
      { command: "dir", cwd: "D:\\" },
      ctx,
      { kind: "shell", command: "dir", cwd: "D:\\", problem: "Path di luar workspace ditolak: D:\\" },
    ],
    [
      "fs_write",
      { path: "n.txt", content },
      ctx,
      {
        kind: "file",
        tool: "fs_write",
        path: "C:\\proj\\n.txt",
        bytes: new TextEncoder().encode(content).length,
        preview: content.split("\n").slice(0, 20).join("\n"),
      },
    ],
    [
      "fs_edit",
      { path: "a.ts", old_string: "a", new_string: "b" },
      ctx,
      { kind: "file", tool: "fs_edit", path: "C:\\proj\\a.ts", oldString: "a", newString: "b", replaceAll: false },
    ],
    ["fs_read", { path: "x" }, { workspace: "", mode: "ask" }, { kind: "file", tool: "fs_read", path: "x", problem: "Workspace belum diatur. Pilih folder kerja di panel kanan dulu." }],
    [
      "desktop",
      { action: "type", text: "hello", window: "Notepad", x: 3, y: "4" },
      ctx,
      { kind: "desktop", action: "type", text: "hello", window: "Notepad", x: 3 },
    ],
    ["grep", { q: 1 }, ctx, { kind: "other", tool: "grep", args: { q: 1 } }],
  ])("%s %j", (tool, args, context, details) => {
    expect(approvalDetails({ tool, args }, context)).toEqual(details);
  });

  test("the size counts UTF-8 bytes, not characters", () => {
    const details = approvalDetails({ tool: "fs_write", args: { path: "a", content: "é😀" } }, ctx);
    expect(details).toMatchObject({ bytes: 6, preview: "é😀" });
  });
});
