// Turns the path a model wrote into an absolute path of the host's platform
// and, unless the user granted full access, refuses paths outside the
// workspace. The check reads the text only; links that lead out are refused by
// the host, which receives the workspace as `root` (see tool-runtime).
import type { PermissionMode } from "../conversation";
import { translateCurrent } from "../../ui/lang/translate";
import { currentPathRules, type PathRules } from "./path-rules";

export function resolveToolPath(given: string, workspace: string, rules: PathRules = currentPathRules()): string {
  let text = given.trim();
  if (/^["']/.test(text)) text = text.slice(1);
  if (/["']$/.test(text)) text = text.slice(0, -1);
  const absolute = rules.absolute(text);
  if (absolute !== undefined) return absolute;
  if (workspace.trim() === "") throw new Error(translateCurrent("tool.workspaceMissing"));
  return rules.underWorkspace(workspace, text);
}

export function isInsideWorkspace(workspace: string, path: string, rules: PathRules = currentPathRules()): boolean {
  const root = rules.canonical(workspace);
  const target = rules.canonical(path);
  return target === root || target.startsWith(root + rules.separator);
}

export function guardPath(
  path: string,
  workspace: string,
  mode: PermissionMode,
  rules: PathRules = currentPathRules(),
): string {
  if (mode === "full") return path;
  if (workspace.trim() === "") throw new Error(translateCurrent("tool.workspaceRequired"));
  if (!isInsideWorkspace(workspace, path, rules)) throw new Error(translateCurrent("tool.pathOutside", { path }));
  return path;
}

/** Whether the host must also hold file targets inside the workspace. */
export function confinementOn(mode: PermissionMode): boolean {
  return mode !== "full";
}
