// What the chat view shows before Allow: the arguments the tool will really
// run with, in full, with paths resolved the way the runtime resolves them.
import type { ToolCall, ToolContext } from "../tools/tool-types";
import { argFlag, argText } from "../tools/tool-args";
import { confinedTarget, shellFolder } from "../tools/tool-runtime";

export const previewLineCount = 20;

export type ApprovalDetails =
  | {
      kind: "shell";
      command: string;
      /** The effective working folder; "" means the host's own folder. */
      cwd: string;
      /** The refusal the call will meet, when its cwd is not allowed. */
      problem?: string;
    }
  | {
      kind: "file";
      tool: string;
      /** Resolved path, or the path as written when it cannot be resolved. */
      path: string;
      problem?: string;
      /** fs_write: the content's size in UTF-8 bytes and its first lines, as plain text. */
      bytes?: number;
      preview?: string;
      /** fs_edit: the pieces swapped. */
      oldString?: string;
      newString?: string;
      replaceAll?: boolean;
    }
  | {
      kind: "desktop";
      action: string;
      window?: string;
      text?: string;
      keys?: string;
      x?: number;
      y?: number;
    }
  | { kind: "other"; tool: string; args: Record<string, unknown> };

function problemText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function approvalDetails(call: ToolCall, ctx: ToolContext): ApprovalDetails {
  const { tool, args } = call;
  switch (tool) {
    case "shell": {
      const command = argText(args.command).trim();
      try {
        return { kind: "shell", command, cwd: shellFolder(args, ctx) ?? "" };
      } catch (error) {
        return { kind: "shell", command, cwd: argText(args.cwd), problem: problemText(error) };
      }
    }
    case "fs_list":
    case "fs_read":
    case "fs_write":
    case "fs_edit": {
      const given = tool === "fs_list" && (args.path === undefined || args.path === null) ? "." : argText(args.path);
      const details: ApprovalDetails = { kind: "file", tool, path: given };
      try {
        details.path = confinedTarget(given, ctx).path;
      } catch (error) {
        details.problem = problemText(error);
      }
      if (tool === "fs_write") {
        const content = argText(args.content);
        details.bytes = new TextEncoder().encode(content).length;
        details.preview = content.split(/\r\n|\n|\r/).slice(0, previewLineCount).join("\n");
      }
      if (tool === "fs_edit") {
        details.oldString = argText(args.old_string);
        details.newString = argText(args.new_string);
        details.replaceAll = argFlag(args.replace_all);
      }
      return details;
    }
    case "desktop": {
      const details: ApprovalDetails = { kind: "desktop", action: argText(args.action) };
      if (typeof args.window === "string") details.window = args.window;
      if (typeof args.text === "string") details.text = args.text;
      if (typeof args.keys === "string") details.keys = args.keys;
      if (typeof args.x === "number") details.x = args.x;
      if (typeof args.y === "number") details.y = args.y;
      return details;
    }
    default:
      return { kind: "other", tool, args };
  }
}

/** Text-table keys of the labels the chat view puts before each detail. */
export const approvalLabelKeys = {
  command: "approval.command",
  cwd: "approval.cwd",
  hostFolder: "approval.hostFolder",
  path: "approval.path",
  size: "approval.size",
  preview: "approval.preview",
  oldString: "approval.oldString",
  newString: "approval.newString",
  replaceAll: "approval.replaceAll",
  action: "approval.action",
  window: "approval.window",
  text: "approval.text",
  keys: "approval.keys",
  position: "approval.position",
  arguments: "approval.arguments",
} as const;
