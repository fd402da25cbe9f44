// Picks the working mode and the preparatory subagents for a request from its
// text alone: fixed patterns, no model call.
import { pickByLang } from "../../ui/lang/translate";
import { routerTexts } from "../../ui/lang/text-table-router";
import type { TextPair } from "../../ui/lang/text-table";
import { brandPrompt } from "./work-modes";
import type { Attachment, SubagentRoleId, WorkModeId } from "../conversation";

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
  /** Why the rule applies, [Indonesian, English]. */
  reason: TextPair;
}

export { pickByLang };

/** The router's [Indonesian, English] pairs live in the text table beside every other text. */
function pair(key: string): TextPair {
  return routerTexts[key];
}

// Order matters: the first match wins, so "review this error" is a review.
export const routerRules: readonly RouterRule[] = [
  {
    primary: "reverse",
    pattern: /(reverse[\s-]?engineer|reversing|ghidra|ida pro|frida|disassembl|decompil|analisis biner|binary analysis)/i,
    reason: pair("router.reason.reverse"),
  },
  {
    primary: "review",
    pattern: /(audit|review|keamanan|security|vulnerab|kerentanan|celah|owasp|xss|csrf|injection|celah keamanan)/i,
    reason: pair("router.reason.review"),
  },
  {
    primary: "debug",
    pattern: /(debug|bug|error|stack trace|traceback|exception|crash|gagal|gak jalan|tidak jalan|failed|failure|regresi)/i,
    reason: pair("router.reason.debug"),
  },
  {
    primary: "docs",
    pattern: /(dokumentasi|documentation|readme|panduan|manual|changelog|catatan rilis)/i,
    reason: pair("router.reason.docs"),
  },
  {
    primary: "plan",
    pattern: /(rencana|plan\b|arsitektur|architecture|rancang|design|desain|roadmap|spesifikasi|spec\b|peta|map out|struktur)/i,
    reason: pair("router.reason.plan"),
  },
  {
    primary: "agent",
    pattern: /(buat|bangun|build|implementasi|implement|tambah|fitur|feature|refactor|perbaiki|fix\b|ubah|integrasi|deploy|kembangkan)/i,
    reason: pair("router.reason.agent"),
  },
];

const complexityPattern = /(sekaligus|beberapa|end-to-end|menyeluruh|kompleks|dan juga|serta)/i;

export function makeSubagent(id: SubagentRoleId, title: TextPair, focus: TextPair, role: TextPair): SubagentSpec {
  return { id, title: pickByLang(title), focus: pickByLang(focus), system: brandPrompt + " " + pickByLang(role) };
}

/** `texts` names the subagent's entries in the text table: its title, focus and role. */
function tableSubagent(id: SubagentRoleId, texts: string): SubagentSpec {
  return makeSubagent(id, pair(texts + ".title"), pair(texts + ".focus"), pair(texts + ".role"));
}

export function reviewSubagents(): SubagentSpec[] {
  return [tableSubagent("security", "router.security"), tableSubagent("quality", "router.quality")];
}

export function debugSubagents(): SubagentSpec[] {
  return [tableSubagent("hypothesis", "router.hypothesis"), tableSubagent("verification", "router.verification")];
}

export function planSubagents(): SubagentSpec[] {
  return [tableSubagent("approach", "router.approach"), tableSubagent("risk", "router.planRisk")];
}

export function agentSubagents(): SubagentSpec[] {
  return [tableSubagent("steps", "router.steps"), tableSubagent("risk", "router.agentRisk")];
}

export function reverseSubagents(): SubagentSpec[] {
  return [tableSubagent("surface", "router.surface")];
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
  const reason = pickByLang(
    rule ? rule.reason : pair(attachments.length > 0 ? "router.reason.attachments" : "router.reason.general"),
  );
  return { primary, reason, subagents: subagentsFor(primary, isComplex(prepared, attachments.length)) };
}
