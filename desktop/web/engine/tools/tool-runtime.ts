// Carries out one tool call through the host commands and turns the host's
// answer into the text the user and the model see. Failures reject with an
// Error carrying the display text, or with the host's error string unchanged.
import { callHostCommand, inDesktopShell } from "../host";
import { translateCurrent } from "../../ui/lang/translate";
import { argFlag, argNumberOr, argText } from "./tool-args";
import { isDesktopAction, type ToolContext, type ToolResult } from "./tool-types";
import { confinementOn, guardPath, resolveToolPath } from "./workspace-confinement";

export const defaultClipLimit = 6000;
const listLimit = 300;
const defaultReadBytes = 300_000;
const defaultShellTimeoutMs = 45_000;

export function clipText(text: string, limit = defaultClipLimit): string {
  const trimmed = text.trim();
  return trimmed.length > limit ? trimmed.slice(0, limit) + "\n\n[... dipotong ...]" : trimmed;
}

interface FsEntry {
  name: string;
  path: string;
  is_dir: boolean;
  size: number;
}
interface WriteResult {
  path: string;
  bytes: number;
  created: boolean;
}
interface EditResult {
  path: string;
  replacements: number;
}
interface ShellResult {
  exit_code: number | null;
  stdout: string;
  stderr: string;
  duration_ms: number;
  truncated: boolean;
  timed_out: boolean;
}
interface ScreenCapture {
  path: string;
  width: number;
  height: number;
}
interface ImageData {
  mime: string;
  data_url: string;
}
interface WindowEntry {
  pid: number;
  process: string;
  title: string;
}

function fail(key: string, vars?: Record<string, string | number>): never {
  throw new Error(translateCurrent(key, vars));
}

/** Leaves out absent values, so the host sees the key as missing. */
function hostArgs(args: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}

/** Resolves and confines a model's path, and names the workspace as the
 * host's `root` while confinement is on so the host can refuse links that
 * lead out of it (a text check cannot see them). */
export function confinedTarget(given: string, ctx: ToolContext): { path: string; root?: string } {
  const path = guardPath(resolveToolPath(given, ctx.workspace), ctx.workspace, ctx.mode);
  return confinementOn(ctx.mode) ? { path, root: ctx.workspace } : { path };
}

/** The folder a shell call runs in; undefined means the host's own folder. */
export function shellFolder(args: Record<string, unknown>, ctx: ToolContext): string | undefined {
  if (argFlag(args.cwd)) return guardPath(resolveToolPath(argText(args.cwd), ctx.workspace), ctx.workspace, ctx.mode);
  const workspace = ctx.workspace.trim();
  return workspace === "" ? undefined : workspace;
}

export async function runTool(tool: string, args: Record<string, unknown>, ctx: ToolContext): Promise<ToolResult> {
  if (!inDesktopShell()) fail("tool.localOnly");
  switch (tool) {
    case "fs_list":
      return listFolder(args, ctx);
    case "fs_read":
      return readFile(args, ctx);
    case "fs_write":
      return writeFile(args, ctx);
    case "fs_edit":
      return editFile(args, ctx);
    case "shell":
      return runShell(args, ctx);
    case "screenshot":
      return takeScreenshot();
    case "windows":
      return listWindows();
    case "desktop":
      return controlDesktop(args);
    default:
      return fail("tool.unknown", { tool });
  }
}

async function listFolder(args: Record<string, unknown>, ctx: ToolContext): Promise<ToolResult> {
  const given = args.path === undefined || args.path === null ? "." : argText(args.path);
  const target = confinedTarget(given, ctx);
  const entries = await callHostCommand<FsEntry[]>("fs_list", hostArgs({ ...target, limit: listLimit }));
  if (entries.length === 0) return { text: translateCurrent("tool.emptyFolder", { path: target.path }) };
  const lines = entries.map((entry) =>
    entry.is_dir ? "[dir] " + entry.name : "[file] " + entry.name + " (" + entry.size + " B)",
  );
  return { text: [target.path, ...lines].join("\n") };
}

async function readFile(args: Record<string, unknown>, ctx: ToolContext): Promise<ToolResult> {
  const target = confinedTarget(argText(args.path), ctx);
  const maxBytes = argNumberOr(args.max_bytes, defaultReadBytes);
  const text = await callHostCommand<string>("fs_read", hostArgs({ ...target, maxBytes }));
  return { text: clipText(text) };
}

async function writeFile(args: Record<string, unknown>, ctx: ToolContext): Promise<ToolResult> {
  const target = confinedTarget(argText(args.path), ctx);
  const result = await callHostCommand<WriteResult>(
    "fs_write",
    hostArgs({ ...target, content: argText(args.content) }),
  );
  const verb = translateCurrent(result.created ? "tool.created" : "tool.rewritten");
  return { text: verb + ": " + result.path + " (" + result.bytes + " byte)" };
}

async function editFile(args: Record<string, unknown>, ctx: ToolContext): Promise<ToolResult> {
  const target = confinedTarget(argText(args.path), ctx);
  const result = await callHostCommand<EditResult>(
    "fs_edit",
    hostArgs({
      ...target,
      oldString: argText(args.old_string),
      newString: argText(args.new_string),
      replaceAll: argFlag(args.replace_all),
    }),
  );
  return { text: translateCurrent("tool.edited", { path: result.path, n: result.replacements }) };
}

async function runShell(args: Record<string, unknown>, ctx: ToolContext): Promise<ToolResult> {
  const command = argText(args.command).trim();
  if (command === "") fail("tool.emptyCommand");
  const cwd = shellFolder(args, ctx);
  const timeoutMs = argNumberOr(args.timeout_ms, defaultShellTimeoutMs);
  const result = await callHostCommand<ShellResult>("shell_run", hostArgs({ command, cwd, timeoutMs }));
  const head =
    "exit " +
    (result.exit_code === null || result.exit_code === undefined ? "?" : result.exit_code) +
    " · " +
    result.duration_ms +
    " ms" +
    (result.timed_out ? " · timeout" : "");
  const lines = [head];
  if (result.stdout.trim() !== "") lines.push("stdout:\n" + clipText(result.stdout, 12_000));
  if (result.stderr.trim() !== "") lines.push("stderr:\n" + clipText(result.stderr, 6000));
  if (result.truncated) lines.push(translateCurrent("tool.truncated"));
  return { text: lines.join("\n") };
}

async function takeScreenshot(): Promise<ToolResult> {
  const capture = await callHostCommand<ScreenCapture>("screen_capture", {});
  let image: string | undefined;
  try {
    image = (await callHostCommand<ImageData>("read_image_file", { path: capture.path })).data_url;
  } catch {
    // A capture too large to read back is still reported, without the image.
  }
  const text = translateCurrent("tool.screenshotTook", { w: capture.width, h: capture.height, path: capture.path });
  return image === undefined ? { text } : { text, image };
}

async function listWindows(): Promise<ToolResult> {
  const windows = await callHostCommand<WindowEntry[]>("list_windows", {});
  if (windows.length === 0) return { text: translateCurrent("tool.noWindows") };
  const lines = windows.map((w) => w.pid + "\t" + w.process + "\t" + w.title);
  return { text: clipText(lines.join("\n"), 8000) };
}

async function controlDesktop(args: Record<string, unknown>): Promise<ToolResult> {
  const action = argText(args.action);
  if (!isDesktopAction(action)) fail("tool.unknownAction", { action: action === "" ? "(kosong)" : action });
  const numberOrNone = (v: unknown) => (typeof v === "number" ? v : undefined);
  const textOrNone = (v: unknown) => (typeof v === "string" ? v : undefined);
  await callHostCommand(
    "desktop_input",
    hostArgs({
      action,
      x: numberOrNone(args.x),
      y: numberOrNone(args.y),
      text: textOrNone(args.text),
      keys: textOrNone(args.keys),
      window: textOrNone(args.window),
    }),
  );
  return { text: translateCurrent("tool.desktopDone", { action }) };
}
