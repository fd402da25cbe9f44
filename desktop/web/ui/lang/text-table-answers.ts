// Texts of the answer body's safeguards: the note under an answer too long to
// show whole, and the placeholder of a web image that waits for a click.
import type { TextPair } from "./text-table";

export const answerTexts: Readonly<Record<string, TextPair>> = {
  "chat.answerCut": [
    "Sisa jawaban ini ({n} karakter) tidak ditampilkan. Tombol Salin menyalin seluruh jawaban.",
    "The rest of this answer ({n} characters) is not shown. Copy copies the whole answer.",
  ],
  "chat.imageBlocked": ["Gambar dari {host}: klik untuk memuat", "Image from {host}: click to load"],
  "chat.imageBlockedTitle": [
    "Gambar ini dimuat dari {host} hanya setelah diklik, agar jawaban tidak mengirim data tanpa sepengetahuan Anda.",
    "This image is loaded from {host} only when clicked, so an answer cannot send data out without you.",
  ],
};
