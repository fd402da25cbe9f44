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
  "approval.autoPattern": [
    "Perintah ini cocok dengan daftar perintah yang bisa menghapus, mengubah, atau mengunduh data.",
    "This command matches the list of commands that can delete, change or download data.",
  ],
  "approval.autoUnrecognized": [
    "Perintah ini bukan salah satu yang berjalan tanpa bertanya dalam mode otomatis.",
    "This command is not one that runs without asking in auto.",
  ],
  "approval.autoTooLong": [
    "Perintah ini lebih dari 16 KiB, jadi tidak dibaca; setujui hanya jika kamu sudah memeriksanya.",
    "This command is longer than 16 KiB, so it was not read; allow it only once you have checked it.",
  ],
  "approval.blanks": ["{n} spasi", "{n} blanks"],
  "approval.blankLines": ["{n} baris kosong", "{n} blank lines"],
};
