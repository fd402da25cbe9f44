// Picks the working mode and the preparatory subagents for a request from its
// text alone: fixed patterns, no model call.
import { currentLang } from "../../ui/lang/translate";
import { brandPrompt } from "./work-modes";
import type { Attachment, SubagentRoleId, WorkModeId } from "../conversation";

/** [Indonesian, English]. */
export type LangPair = readonly [string, string];

export interface SubagentSpec {
  id: SubagentRoleId;
  title: string;
  focus: string;
  system: string;
}

export interface RouteDecision {
  primary: WorkModeId;
  reason: string;
  subagents: SubagentSpec[];
}

export interface RouterRule {
  primary: WorkModeId;
  pattern: RegExp;
  reason: LangPair;
}

export function pickByLang(pair: LangPair): string {
  return currentLang === "en" ? pair[1] : pair[0];
}

// Order matters: the first match wins, so "review this error" is a review.
export const routerRules: readonly RouterRule[] = [
  {
    primary: "reverse",
    pattern: /(reverse[\s-]?engineer|reversing|ghidra|ida pro|frida|disassembl|decompil|analisis biner|binary analysis)/i,
    reason: ["Permintaan menyentuh analisis biner terotorisasi.", "The request involves authorized binary analysis."],
  },
  {
    primary: "review",
    pattern: /(audit|review|keamanan|security|vulnerab|kerentanan|celah|owasp|xss|csrf|injection|celah keamanan)/i,
    reason: ["Permintaan meminta audit atau review.", "The request asks for an audit or review."],
  },
  {
    primary: "debug",
    pattern: /(debug|bug|error|stack trace|traceback|exception|crash|gagal|gak jalan|tidak jalan|failed|failure|regresi)/i,
    reason: ["Ada gejala kegagalan yang perlu diuji.", "There is a failure symptom to test."],
  },
  {
    primary: "docs",
    pattern: /(dokumentasi|documentation|readme|panduan|manual|changelog|catatan rilis)/i,
    reason: ["Permintaan berfokus pada dokumentasi.", "The request focuses on documentation."],
  },
  {
    primary: "plan",
    pattern: /(rencana|plan\b|arsitektur|architecture|rancang|design|desain|roadmap|spesifikasi|spec\b|peta|map out|struktur)/i,
    reason: ["Permintaan meminta rencana atau rancangan.", "The request asks for a plan or design."],
  },
  {
    primary: "agent",
    pattern: /(buat|bangun|build|implementasi|implement|tambah|fitur|feature|refactor|perbaiki|fix\b|ubah|integrasi|deploy|kembangkan)/i,
    reason: ["Permintaan meminta perubahan atau implementasi.", "The request asks for a change or implementation."],
  },
];

const attachmentsReason: LangPair = [
  "Permintaan berisi lampiran yang perlu dibaca dulu.",
  "The request has attachments that should be read first.",
];
const generalReason: LangPair = ["Pertanyaan umum, cukup jawaban langsung.", "General question, a direct answer is enough."];

const complexityPattern = /(sekaligus|beberapa|end-to-end|menyeluruh|kompleks|dan juga|serta)/i;

export function makeSubagent(id: SubagentRoleId, title: LangPair, focus: LangPair, role: LangPair): SubagentSpec {
  return { id, title: pickByLang(title), focus: pickByLang(focus), system: brandPrompt + " " + pickByLang(role) };
}

export function reviewSubagents(): SubagentSpec[] {
  return [
    makeSubagent(
      "security",
      ["Audit keamanan", "Security audit"],
      ["Keamanan, data, dan akses", "Security, data, and access"],
      [
        "Kamu subagent audit keamanan. Periksa kebocoran data, kontrol akses, validasi input, dan penyalahgunaan. Kembalikan maksimal 5 temuan nyata; sertakan severity dan alasan singkat. Jangan mengarang temuan tanpa dasar.",
        "You are a security audit subagent. Check for data leaks, access control gaps, input validation, and abuse. Return at most 5 real findings with severity and a short rationale. Do not invent findings without evidence.",
      ],
    ),
    makeSubagent(
      "quality",
      ["Audit kualitas", "Quality audit"],
      ["Kebenaran logika, batas, dan biaya perubahan", "Logic correctness, edge cases, and change cost"],
      [
        "Kamu subagent audit kualitas. Cari bug logika, kasus batas yang tidak tertangani, dan utang desain yang berdampak. Kembalikan maksimal 5 temuan dengan alasan singkat.",
        "You are a quality audit subagent. Find logic bugs, unhandled edge cases, and design debt that matters. Return at most 5 findings with a short rationale.",
      ],
    ),
  ];
}

export function debugSubagents(): SubagentSpec[] {
  return [
    makeSubagent(
      "hypothesis",
      ["Hipotesis akar masalah", "Root-cause hypothesis"],
      ["Penyebab paling mungkin", "Most likely cause"],
      [
        "Kamu subagent debugging. Susun hipotesis akar masalah yang paling mungkin, urutkan dari paling kuat, dan sebutkan bukti yang membedakan tiap hipotesis. Jangan menebak tanpa dasar.",
        "You are a debugging subagent. Form the most likely root-cause hypotheses, order them by strength, and name the evidence that tells them apart. Do not guess without evidence.",
      ],
    ),
    makeSubagent(
      "verification",
      ["Rencana verifikasi", "Verification plan"],
      ["Cara membuktikan perbaikan", "How to prove the fix"],
      [
        "Kamu subagent verifikasi. Rancang langkah uji minimal yang membuktikan akar masalah dan memperlihatkan perbaikan berhasil, termasuk kasus batas.",
        "You are a verification subagent. Design the minimal test steps that prove the root cause and show the fix works, including edge cases.",
      ],
    ),
  ];
}

export function planSubagents(): SubagentSpec[] {
  return [
    makeSubagent(
      "approach",
      ["Rancang pendekatan", "Design the approach"],
      ["Pilihan pendekatan dan urutan", "Approach options and order"],
      [
        "Kamu subagent perencana. Usulkan pendekatan paling sederhana yang menyelesaikan permintaan, urutan langkahnya, dan bagian yang berubah. Utamakan solusi yang bisa diverifikasi.",
        "You are a planning subagent. Propose the simplest approach that solves the request, the step order, and the parts that change. Prefer verifiable solutions.",
      ],
    ),
    makeSubagent(
      "risk",
      ["Peta risiko", "Risk map"],
      ["Risiko, dependensi, kegagalan", "Risks, dependencies, failures"],
      [
        "Kamu subagent risiko. Daftar risiko nyata, dependensi yang bisa menghambat, dan cara mitigasinya. Ringkas, maksimal 5 butir.",
        "You are a risk subagent. List real risks, blocking dependencies, and mitigations. Be brief, at most 5 items.",
      ],
    ),
  ];
}

export function agentSubagents(): SubagentSpec[] {
  return [
    makeSubagent(
      "steps",
      ["Susun langkah eksekusi", "Outline execution steps"],
      ["Langkah teknis yang berurutan", "Ordered technical steps"],
      [
        "Kamu subagent eksekusi. Uraikan langkah teknis berurutan untuk menyelesaikan permintaan, sebutkan bagian yang berubah, dan cara memverifikasinya. Tanpa basa-basi.",
        "You are an execution subagent. Lay out ordered technical steps to finish the request, name the parts that change, and how to verify them. No filler.",
      ],
    ),
    makeSubagent(
      "risk",
      ["Pratinjau risiko", "Risk preview"],
      ["Kegagalan dan regresi", "Failures and regressions"],
      [
        "Kamu subagent risiko. Sebutkan risiko regresi, dependensi, dan kasus batas yang perlu diuji. Maksimal 5 butir.",
        "You are a risk subagent. List regression risks, dependencies, and edge cases to test. At most 5 items.",
      ],
    ),
  ];
}

export function reverseSubagents(): SubagentSpec[] {
  return [
    makeSubagent(
      "surface",
      ["Peta permukaan analisis", "Analysis surface map"],
      ["Ruang lingkup dan izin", "Scope and authorization"],
      [
        "Kamu subagent analisis. Batasi ruang lingkup pada target yang diizinkan pemiliknya, daftar permukaan yang layak diperiksa (format, protokol, perilaku), dan sebutkan batas etis yang tidak boleh dilanggar.",
        "You are an analysis subagent. Limit scope to targets their owner authorized, list the surfaces worth examining (formats, protocols, behavior), and state the ethical limits that must hold.",
      ],
    ),
  ];
}

/** Runs of Unicode white space (NEL included, which `\s` misses) become one blank. */
function prepare(text: string): string {
  return text.replace(/\p{White_Space}+/gu, " ").replace(/^ | $/g, "");
}

export function isComplex(prepared: string, attachmentCount: number): boolean {
  return prepared.length >= 150 || attachmentCount > 0 || complexityPattern.test(prepared);
}

function subagentsFor(primary: WorkModeId, complex: boolean): SubagentSpec[] {
  switch (primary) {
    case "review":
      return reviewSubagents();
    case "debug":
      return debugSubagents();
    case "reverse":
      return reverseSubagents();
    case "plan":
      return complex ? planSubagents() : [];
    case "agent":
      return complex ? agentSubagents() : [];
    default:
      return [];
  }
}

export function routeRequest(text: string, attachments: readonly Attachment[] = []): RouteDecision {
  const prepared = prepare(text);
  const rule = routerRules.find((candidate) => candidate.pattern.test(prepared));
  const primary: WorkModeId = rule ? rule.primary : "ask";
  const reason = pickByLang(rule ? rule.reason : attachments.length > 0 ? attachmentsReason : generalReason);
  return { primary, reason, subagents: subagentsFor(primary, isComplex(prepared, attachments.length)) };
}
