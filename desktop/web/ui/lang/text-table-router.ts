// The router's texts: why a request got its working mode, and each preparatory
// subagent's title, focus and role (the role follows the identity prompt).
import type { TextPair } from "./text-table";

export const routerTexts: Readonly<Record<string, TextPair>> = {
  "router.reason.reverse": [
    "Permintaan menyentuh analisis biner terotorisasi.",
    "The request involves authorized binary analysis.",
  ],
  "router.reason.review": ["Permintaan meminta audit atau review.", "The request asks for an audit or review."],
  "router.reason.debug": ["Ada gejala kegagalan yang perlu diuji.", "There is a failure symptom to test."],
  "router.reason.docs": ["Permintaan berfokus pada dokumentasi.", "The request focuses on documentation."],
  "router.reason.plan": ["Permintaan meminta rencana atau rancangan.", "The request asks for a plan or design."],
  "router.reason.agent": [
    "Permintaan meminta perubahan atau implementasi.",
    "The request asks for a change or implementation.",
  ],
  "router.reason.attachments": [
    "Permintaan berisi lampiran yang perlu dibaca dulu.",
    "The request has attachments that should be read first.",
  ],
  "router.reason.general": ["Pertanyaan umum, cukup jawaban langsung.", "General question, a direct answer is enough."],
  "router.security.title": ["Audit keamanan", "Security audit"],
  "router.security.focus": ["Keamanan, data, dan akses", "Security, data, and access"],
  "router.security.role": [
    "Kamu subagent audit keamanan. Periksa kebocoran data, kontrol akses, validasi input, dan penyalahgunaan. Kembalikan maksimal 5 temuan nyata; sertakan severity dan alasan singkat. Jangan mengarang temuan tanpa dasar.",
    "You are a security audit subagent. Check for data leaks, access control gaps, input validation, and abuse. Return at most 5 real findings with severity and a short rationale. Do not invent findings without evidence.",
  ],
  "router.quality.title": ["Audit kualitas", "Quality audit"],
  "router.quality.focus": [
    "Kebenaran logika, batas, dan biaya perubahan",
    "Logic correctness, edge cases, and change cost",
  ],
  "router.quality.role": [
    "Kamu subagent audit kualitas. Cari bug logika, kasus batas yang tidak tertangani, dan utang desain yang berdampak. Kembalikan maksimal 5 temuan dengan alasan singkat.",
    "You are a quality audit subagent. Find logic bugs, unhandled edge cases, and design debt that matters. Return at most 5 findings with a short rationale.",
  ],
  "router.hypothesis.title": ["Hipotesis akar masalah", "Root-cause hypothesis"],
  "router.hypothesis.focus": ["Penyebab paling mungkin", "Most likely cause"],
  "router.hypothesis.role": [
    "Kamu subagent debugging. Susun hipotesis akar masalah yang paling mungkin, urutkan dari paling kuat, dan sebutkan bukti yang membedakan tiap hipotesis. Jangan menebak tanpa dasar.",
    "You are a debugging subagent. Form the most likely root-cause hypotheses, order them by strength, and name the evidence that tells them apart. Do not guess without evidence.",
  ],
  "router.verification.title": ["Rencana verifikasi", "Verification plan"],
  "router.verification.focus": ["Cara membuktikan perbaikan", "How to prove the fix"],
  "router.verification.role": [
    "Kamu subagent verifikasi. Rancang langkah uji minimal yang membuktikan akar masalah dan memperlihatkan perbaikan berhasil, termasuk kasus batas.",
    "You are a verification subagent. Design the minimal test steps that prove the root cause and show the fix works, including edge cases.",
  ],
  "router.approach.title": ["Rancang pendekatan", "Design the approach"],
  "router.approach.focus": ["Pilihan pendekatan dan urutan", "Approach options and order"],
  "router.approach.role": [
    "Kamu subagent perencana. Usulkan pendekatan paling sederhana yang menyelesaikan permintaan, urutan langkahnya, dan bagian yang berubah. Utamakan solusi yang bisa diverifikasi.",
    "You are a planning subagent. Propose the simplest approach that solves the request, the step order, and the parts that change. Prefer verifiable solutions.",
  ],
  "router.planRisk.title": ["Peta risiko", "Risk map"],
  "router.planRisk.focus": ["Risiko, dependensi, kegagalan", "Risks, dependencies, failures"],
  "router.planRisk.role": [
    "Kamu subagent risiko. Daftar risiko nyata, dependensi yang bisa menghambat, dan cara mitigasinya. Ringkas, maksimal 5 butir.",
    "You are a risk subagent. List real risks, blocking dependencies, and mitigations. Be brief, at most 5 items.",
  ],
  "router.steps.title": ["Susun langkah eksekusi", "Outline execution steps"],
  "router.steps.focus": ["Langkah teknis yang berurutan", "Ordered technical steps"],
  "router.steps.role": [
    "Kamu subagent eksekusi. Uraikan langkah teknis berurutan untuk menyelesaikan permintaan, sebutkan bagian yang berubah, dan cara memverifikasinya. Tanpa basa-basi.",
    "You are an execution subagent. Lay out ordered technical steps to finish the request, name the parts that change, and how to verify them. No filler.",
  ],
  "router.agentRisk.title": ["Pratinjau risiko", "Risk preview"],
  "router.agentRisk.focus": ["Kegagalan dan regresi", "Failures and regressions"],
  "router.agentRisk.role": [
    "Kamu subagent risiko. Sebutkan risiko regresi, dependensi, dan kasus batas yang perlu diuji. Maksimal 5 butir.",
    "You are a risk subagent. List regression risks, dependencies, and edge cases to test. At most 5 items.",
  ],
  "router.surface.title": ["Peta permukaan analisis", "Analysis surface map"],
  "router.surface.focus": ["Ruang lingkup dan izin", "Scope and authorization"],
  "router.surface.role": [
    "Kamu subagent analisis. Batasi ruang lingkup pada target yang diizinkan pemiliknya, daftar permukaan yang layak diperiksa (format, protokol, perilaku), dan sebutkan batas etis yang tidak boleh dilanggar.",
    "You are an analysis subagent. Limit scope to targets their owner authorized, list the surfaces worth examining (formats, protocols, behavior), and state the ethical limits that must hold.",
  ],
};
