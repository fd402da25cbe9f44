// How a tool call is named for the user: its display name and the one detail
// the tool actually acts on.
import { newId, type StepStatus, type ToolStep } from "../conversation";
import type { ToolName } from "./tool-types";
import { translateCurrent } from "../../ui/lang/translate";
import { argText } from "./tool-args";

export const toolDisplayNames: Record<ToolName, string> = {
  fs_list: "tool.fsList",
  fs_read: "tool.fsRead",
  fs_write: "tool.fsWrite",
  fs_edit: "tool.fsEdit",
  shell: "tool.shell",
  screenshot: "tool.screenshot",
  windows: "tool.windows",
  desktop: "tool.desktop",
};

const labelDetailLimit = 90;

// The argument each known tool runs with; screenshot and windows take none.
// A stray `path` on a shell call must not stand in for its command.
const detailKey: Record<ToolName, string | undefined> = {
  fs_list: "path",
  fs_read: "path",
  fs_write: "path",
  fs_edit: "path",
  shell: "command",
  screenshot: undefined,
  windows: undefined,
  desktop: "action",
};

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== "" && value !== 0;
}

function labelDetail(tool: string, args: Record<string, unknown>): string | undefined {
  if (Object.hasOwn(detailKey, tool)) {
    const key = detailKey[tool as ToolName];
    if (!key || !present(args[key])) return undefined;
    const text = argText(args[key]);
    return tool === "shell" ? text.trim() || undefined : text;
  }
  const found = [args.path, args.command, args.action].find(present);
  return found === undefined ? undefined : argText(found);
}

export function stepLabel(tool: string, args: Record<string, unknown>): string {
  const name = Object.hasOwn(toolDisplayNames, tool) ? translateCurrent(toolDisplayNames[tool as ToolName]) : tool;
  const detail = labelDetail(tool, args);
  return detail === undefined ? name : name + " · " + detail.slice(0, labelDetailLimit);
}

export function newStep(tool: string, args: Record<string, unknown>, status: StepStatus): ToolStep {
  return { id: newId(), tool, label: stepLabel(tool, args), args, status };
}
