// The text protocol through which the model asks for a local tool: the two
// instruction texts of every tool step and the parser of one call per reply.
import type { ToolCall } from "./tool-types";

export const toolProtocolPrompt = [
  "Kamu memiliki alat lokal di komputer pengguna. Untuk memakai alat, balas HANYA dengan satu blok seperti ini:",
  "```tool",
  '{"tool":"fs_read","args":{"path":"src/main.ts"}}',
  "```",
  "Aturan alat:",
  "- Satu alat per balasan. Setelah hasil alat diterima, lanjutkan tugas.",
  "- Jika tidak perlu alat lagi, tulis jawaban final biasa tanpa blok tool.",
  "- Path relatif dihitung dari workspace. Jangan mengarang isi file; baca dulu.",
  "- Untuk menjalankan Python atau alat lain, pakai shell dengan perintah yang jelas.",
  "- Hapus, tulis ulang, atau jalankan perintah hanya bila memang diperlukan tugas.",
  "",
  "Alat tersedia:",
  '- fs_list {"path":"."}',
  '- fs_read {"path":"file","max_bytes":300000}',
  '- fs_write {"path":"file","content":"isi penuh"}',
  '- fs_edit {"path":"file","old_string":"...","new_string":"...","replace_all":false}',
  '- shell {"command":"python -V","cwd":"opsional","timeout_ms":45000}',
  "- screenshot {} (hasil teks + gambar bila model mendukung vision)",
  "- windows {}",
  '- desktop {"action":"focus|move|click|type|keys","x":0,"y":0,"text":"...","keys":"^s","window":"judul"}',
].join("\n");

export const toolModePrompt =
  "Mode eksekusi dengan alat aktif. Tentukan langkah berikutnya. Jika tugas sudah bisa dijawab atau selesai, tulis jawaban final yang lengkap tanpa blok tool. Jangan menampilkan proses internal atau nama model.";

const firstFence = /```(?:tool|json)?\s*([\s\S]*?)```/i;

/** Finds the one tool call of a reply; undefined means the reply is a plain answer. */
export function parseToolCall(reply: string): ToolCall | undefined {
  const candidates = [firstFence.exec(reply)?.[1], reply];
  for (const candidate of candidates) {
    if (!candidate) continue;
    const text = candidate.trim();
    const start = text.indexOf("{");
    const end = text.lastIndexOf("}");
    if (start < 0 || end < start) continue;
    const call = callFrom(parseLenient(text.slice(start, end + 1)));
    if (call) return call;
  }
  return undefined;
}

// Strict first: only a span that fails as written gets its trailing commas
// removed, so a valid call is never altered.
function parseLenient(span: string): unknown {
  try {
    return JSON.parse(span);
  } catch {
    try {
      return JSON.parse(withoutTrailingCommas(span));
    } catch {
      return undefined;
    }
  }
}

/** Drops each comma (and the blanks after it) that stands before "}" or "]"
 * outside string literals; text inside strings stays as written. */
function withoutTrailingCommas(span: string): string {
  let out = "";
  let inString = false;
  for (let i = 0; i < span.length; i++) {
    const ch = span[i];
    if (inString) {
      out += ch;
      if (ch === "\\" && i + 1 < span.length) out += span[++i];
      else if (ch === '"') inString = false;
      continue;
    }
    if (ch === '"') inString = true;
    if (ch === ",") {
      let j = i + 1;
      while (j < span.length && /\s/.test(span[j])) j++;
      if (span[j] === "}" || span[j] === "]") {
        i = j - 1;
        continue;
      }
    }
    out += ch;
  }
  return out;
}

function callFrom(value: unknown): ToolCall | undefined {
  if (!isPlainObject(value)) return undefined;
  const tool = value.tool;
  if (typeof tool !== "string" || tool.trim() === "") return undefined;
  const args = isPlainObject(value.args) ? value.args : {};
  return { tool: tool.trim(), args };
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
