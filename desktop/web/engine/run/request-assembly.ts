// Builds the message list of every model call, and the two host calls that
// list the skills and name their folder.
import { replyLanguageSentence } from "../../ui/lang/translate";
import { callHostCommand, inDesktopShell } from "../host";
import { modeById } from "./work-modes";
import type { Skill, Thread, ThreadMessage, WorkModeId } from "../conversation";
import type { ChatMessage, ChatOptions, ContentPart } from "../service/wire-types";

export const historyLimit = 30;
export const skillsTextLimit = 12_000;
export const attachmentTextLimit = 40_000;

const fence = "```";

function workspaceSentence(workspace: string, toolsEnabled: boolean): string | undefined {
  if (workspace !== "") {
    return toolsEnabled
      ? "Workspace pengguna: " + workspace + ". Gunakan alat lokal untuk membaca, mengubah, dan menjalankan proyek di sana."
      : "Workspace pengguna: " + workspace + ". Pengguna akan melampirkan file yang relevan.";
  }
  return toolsEnabled
    ? "Workspace pengguna belum diatur. Untuk alat file, minta pengguna memilih workspace lebih dulu."
    : undefined;
}

function skillsPart(skills: readonly Skill[]): string | undefined {
  if (skills.length === 0) return undefined;
  const joined = skills.map((skill) => "### Skill: " + skill.name + "\n" + skill.content).join("\n\n");
  return "Ikuti instruksi skill berikut bila relevan:\n\n" + joined.slice(0, skillsTextLimit);
}

export function systemText(modeId: WorkModeId, options: ChatOptions): string {
  const parts: string[] = [modeById(modeId).system];
  const extra = options.extraSystem?.trim();
  if (extra) parts.push(extra);
  parts.push("Kamu berjalan di Corvane Studio, aplikasi desktop. " + replyLanguageSentence());
  const workspace = workspaceSentence(options.workspace ?? "", options.toolsEnabled === true);
  if (workspace) parts.push(workspace);
  const skills = skillsPart(options.skills ?? []);
  if (skills) parts.push(skills);
  const instructions = options.customInstructions?.trim();
  if (instructions) parts.push("Instruksi khusus pengguna:\n" + instructions);
  return parts.join("\n\n");
}

/** Failed answers and blank answers (the run's own, still empty one included)
 * are dropped before the last 30 are kept. */
export function usableHistory(messages: readonly ThreadMessage[]): ThreadMessage[] {
  const usable = messages.filter(
    (message) => !message.error && !(message.role === "assistant" && message.content.trim() === ""),
  );
  return usable.slice(-historyLimit);
}

function userContent(message: ThreadMessage): string | ContentPart[] {
  const pieces = [message.content];
  const images: string[] = [];
  for (const attachment of message.attachments ?? []) {
    if (attachment.kind === "text") {
      pieces.push(
        "Lampiran " + attachment.name + ":\n" + fence + "\n" + attachment.content.slice(0, attachmentTextLimit) + "\n" + fence,
      );
    } else if (attachment.kind === "image" && attachment.dataUrl) {
      images.push(attachment.dataUrl);
    }
  }
  const text = pieces.join("\n\n");
  if (images.length === 0) return text;
  return [{ type: "text", text }, ...images.map((url): ContentPart => ({ type: "image_url", image_url: { url } }))];
}

export function buildChatMessages(thread: Thread, modeId: WorkModeId, options: ChatOptions): ChatMessage[] {
  const messages: ChatMessage[] = [{ role: "system", content: systemText(modeId, options) }];
  for (const message of usableHistory(thread.messages)) {
    messages.push(
      message.role === "assistant"
        ? { role: "assistant", content: message.content }
        : { role: "user", content: userContent(message) },
    );
  }
  for (const extra of options.extraMessages ?? []) messages.push({ role: extra.role, content: extra.content });
  return messages;
}

export async function listSkills(): Promise<Skill[]> {
  if (!inDesktopShell()) return [];
  return callHostCommand<Skill[]>("list_skills", {});
}

export async function getSkillsDir(): Promise<string> {
  if (!inDesktopShell()) return "";
  return callHostCommand<string>("skills_dir", {});
}
