// The two folder actions the controller offers: choosing the workspace (the
// host's folder dialog, or a typed path outside the desktop shell) and opening
// the skills folder (or, where that fails, putting its path on the clipboard).
import { callHostCommand, inDesktopShell } from "../../engine/host";
import type { DialogOptions } from "../shared/dialog-options";

/** Resolves to the trimmed answer, or null for a blank answer or a cancel. */
export type PromptText = (options: DialogOptions) => Promise<string | null>;

/** The chosen folder, or null when nothing should change. */
export async function chooseWorkspace(
  current: string,
  prompt: PromptText,
  texts: { pickTitle: string; promptTitle: string; save: string },
): Promise<string | null> {
  if (inDesktopShell()) {
    try {
      const picked = await callHostCommand<unknown>("plugin:dialog|open", {
        options: { directory: true, multiple: false, title: texts.pickTitle },
      });
      return typeof picked === "string" && picked !== "" ? picked : null;
    } catch {
      return null;
    }
  }
  const answer = await prompt({ title: texts.promptTitle, placeholder: "C:\\path\\to\\project", defaultValue: current, confirmLabel: texts.save });
  const trimmed = answer?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}

export async function openSkillsFolder(path: string): Promise<void> {
  if (!path) return;
  try {
    await callHostCommand("plugin:opener|open_path", { path });
  } catch {
    try {
      await navigator.clipboard.writeText(path);
    } catch {
      // Nothing is reported either way.
    }
  }
}
