// Which tool calls wait for the user's Allow or Deny, judged on the call as
// the model wrote it.
import type { PermissionMode } from "../conversation";
import { argText } from "../tools/tool-args";
import { assessCommand, hostShells, isRiskyCommand, type AskReason } from "./risky-command";
import { hasHiddenCharacters } from "./hidden-text";

export const mutatingTools: ReadonlySet<string> = new Set(["fs_write", "fs_edit", "shell", "desktop"]);

export function isMutatingTool(tool: string): boolean {
  return mutatingTools.has(tool);
}

const riskyDesktopActions = new Set(["click", "type", "keys"]);

export function isRiskyAction(tool: string, args: Record<string, unknown>): boolean {
  if (tool === "shell") return isRiskyCommand(argText(args.command));
  if (tool === "desktop") return riskyDesktopActions.has(argText(args.action));
  return false;
}

/** A changing call whose command, path or content holds characters that are
 * invisible or reorder the text around them: what the user would read is not
 * what runs, so even "auto" asks. */
export function holdsHiddenText(tool: string, args: Record<string, unknown>): boolean {
  if (!isMutatingTool(tool)) return false;
  return Object.values(args).some((value) => typeof value === "string" && hasHiddenCharacters(value));
}

export function needsApproval(tool: string, args: Record<string, unknown>, mode: PermissionMode): boolean {
  if (mode === "full") return false;
  if (mode === "auto") return isRiskyAction(tool, args) || holdsHiddenText(tool, args);
  return isMutatingTool(tool);
}

/** Why a shell call waits in "auto"; null when it runs at once there (or is no shell call). */
export function shellAskReason(tool: string, args: Record<string, unknown>): AskReason | null {
  if (tool !== "shell") return null;
  return assessCommand(argText(args.command), hostShells()).reason;
}
