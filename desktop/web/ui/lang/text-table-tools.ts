// Labels of the approval details shown before a tool call runs.
import type { TextPair } from "./text-table";

export const approvalTexts: Readonly<Record<string, TextPair>> = {
  "approval.command": ["Perintah", "Command"],
  "approval.cwd": ["Folder kerja", "Working folder"],
  "approval.hostFolder": ["folder aplikasi (tanpa workspace)", "the app's folder (no workspace)"],
  "approval.path": ["Path", "Path"],
  "approval.size": ["{n} byte", "{n} bytes"],
  "approval.preview": ["{n} baris pertama", "First {n} lines"],
  "approval.oldString": ["Teks lama", "Old text"],
  "approval.newString": ["Teks baru", "New text"],
  "approval.replaceAll": ["Ganti semua kemunculan", "Replace every occurrence"],
  "approval.action": ["Aksi", "Action"],
  "approval.window": ["Jendela", "Window"],
  "approval.text": ["Teks", "Text"],
  "approval.keys": ["Tombol", "Keys"],
  "approval.position": ["Posisi (x, y)", "Position (x, y)"],
  "approval.arguments": ["Argumen", "Arguments"],
};
