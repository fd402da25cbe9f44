// Records of the tool protocol shared by the parser, the runtime, the approval
// policy and the run loop.
import type { PermissionMode } from "../conversation";

export const toolNames = ["fs_list", "fs_read", "fs_write", "fs_edit", "shell", "screenshot", "windows", "desktop"] as const;
export type ToolName = (typeof toolNames)[number];

export const desktopActions = ["focus", "move", "click", "type", "keys"] as const;
export type DesktopAction = (typeof desktopActions)[number];

/** One call found in a model reply; `tool` may name no known tool. */
export interface ToolCall {
  tool: string;
  args: Record<string, unknown>;
}

export interface ToolResult {
  text: string;
  /** "data:" URL of the screenshot; only the screenshot tool sets it. */
  image?: string;
}

export interface ToolContext {
  /** The workspace as stored; the empty text when none is set. */
  workspace: string;
  mode: PermissionMode;
}

export function isToolName(name: string): name is ToolName {
  return (toolNames as readonly string[]).includes(name);
}

export function isDesktopAction(action: string): action is DesktopAction {
  return (desktopActions as readonly string[]).includes(action);
}
