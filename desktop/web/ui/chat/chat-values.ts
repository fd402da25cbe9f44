// Fixed tables and small formatters of the chat view.
import {
  AppWindow, BookOpen, Camera, FileSearch, FileText, FolderOpen, ListChecks, MousePointer2, PencilLine,
  ShieldCheck, Sparkles, Terminal, type LucideIcon,
} from "lucide-react";
import type { StepStatus, SubagentStatus } from "../../engine/conversation";
import type { ModelEntry } from "../../engine/service/wire-types";

export interface QuickPrompt {
  id: string;
  icon: LucideIcon;
  labelKey: string;
  hintKey: string;
  promptKey: string;
}

function quick(id: string, icon: LucideIcon): QuickPrompt {
  return { id, icon, labelKey: `quick.${id}.label`, hintKey: `quick.${id}.hint`, promptKey: `quick.${id}.prompt` };
}

export const quickPrompts: readonly QuickPrompt[] = [
  quick("map", FileSearch),
  quick("feature", ListChecks),
  quick("security", ShieldCheck),
  quick("docs", BookOpen),
];

const toolIcons: Record<string, LucideIcon> = {
  fs_list: FolderOpen,
  fs_read: FileText,
  fs_write: PencilLine,
  fs_edit: PencilLine,
  shell: Terminal,
  screenshot: Camera,
  windows: AppWindow,
  desktop: MousePointer2,
};

export function toolIcon(tool: string): LucideIcon {
  return Object.prototype.hasOwnProperty.call(toolIcons, tool) ? toolIcons[tool] : Sparkles;
}

export function stepStatusText(status: StepStatus | string): string {
  switch (status) {
    case "awaiting":
      return "chat.step.awaiting";
    case "running":
      return "chat.status.running";
    case "done":
      return "chat.status.done";
    case "denied":
      return "chat.step.denied";
    default:
      return "chat.status.failed";
  }
}

export function subagentStatusText(status: SubagentStatus | string): string {
  switch (status) {
    case "running":
      return "chat.status.running";
    case "done":
      return "chat.status.done";
    case "failed":
      return "chat.status.failed";
    default:
      return "chat.status.waiting";
  }
}

function twoDigits(n: number): string {
  return n < 10 ? "0" + n : String(n);
}

/** Local 24-hour "09:05", the same in both languages. */
export function clockTime(stamp: number): string {
  const date = new Date(stamp);
  if (Number.isNaN(date.getTime())) return "";
  return twoDigits(date.getHours()) + ":" + twoDigits(date.getMinutes());
}

/** Milli-credits as credits in the locale with at most 3 decimals; "" when there is nothing to show. */
export function creditsValue(milli: number | undefined, locale: string): string {
  if (typeof milli !== "number" || !Number.isFinite(milli)) return "";
  return new Intl.NumberFormat(locale, { maximumFractionDigits: 3 }).format(milli / 1000);
}

/** A model's context window in thousands, or null when the catalog gave none. */
export function contextThousands(model: ModelEntry | null | undefined): number | null {
  const size = model?.corvane?.context_window;
  return typeof size === "number" && Number.isFinite(size) ? Math.round(size / 1000) : null;
}
