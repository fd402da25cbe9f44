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
  "approval.hidden": [
    "Berisi karakter tak terlihat atau pengubah arah teks, ditandai ⟨U+…⟩. Periksa teks aslinya sebelum mengizinkan.",
    "Holds invisible or direction-changing characters, shown as ⟨U+…⟩ marks. Check the real text before allowing it.",
  ],
  "approval.overflow": ["Perintah ini tidak muat di kotak; gulir untuk membaca seluruhnya.", "This command does not fit in the box; scroll to read all of it."],
  "approval.blanks": ["{n} spasi", "{n} blanks"],
  "approval.blankLines": ["{n} baris kosong", "{n} blank lines"],
};
