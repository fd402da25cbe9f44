// Picks the working mode and the preparatory subagents for a request from its
// text alone: fixed patterns, no model call.
import { translateCurrent } from "../../ui/lang/translate";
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
  /** Text key of why the rule applies. */
  reason: string;
}

// Order matters: the first match wins, so "review this error" is a review.
export const routerRules: readonly RouterRule[] = [
  {
    primary: "reverse",
    pattern: /(reverse[\s-]?engineer|reversing|ghidra|ida pro|frida|disassembl|decompil|analisis biner|binary analysis)/i,
    reason: "router.reason.reverse",
  },
  {
    primary: "review",
    pattern: /(audit|review|keamanan|security|vulnerab|kerentanan|celah|owasp|xss|csrf|injection|celah keamanan)/i,
    reason: "router.reason.review",
  },
  {
    primary: "debug",
    pattern: /(debug|bug|error|stack trace|traceback|exception|crash|gagal|gak jalan|tidak jalan|failed|failure|regresi)/i,
    reason: "router.reason.debug",
  },
  {
    primary: "docs",
    pattern: /(dokumentasi|documentation|readme|panduan|manual|changelog|catatan rilis)/i,
    reason: "router.reason.docs",
  },
  {
    primary: "plan",
    pattern: /(rencana|plan\b|arsitektur|architecture|rancang|design|desain|roadmap|spesifikasi|spec\b|peta|map out|struktur)/i,
    reason: "router.reason.plan",
  },
  {
    primary: "agent",
    pattern: /(buat|bangun|build|implementasi|implement|tambah|fitur|feature|refactor|perbaiki|fix\b|ubah|integrasi|deploy|kembangkan)/i,
    reason: "router.reason.agent",
  },
];

const complexityPattern = /(sekaligus|beberapa|end-to-end|menyeluruh|kompleks|dan juga|serta)/i;

/** `texts` names the subagent's entries in the text table: its title, focus and role. */
export function makeSubagent(id: SubagentRoleId, texts: string): SubagentSpec {
  return {
    id,
    title: translateCurrent(texts + ".title"),
    focus: translateCurrent(texts + ".focus"),
    system: brandPrompt + " " + translateCurrent(texts + ".role"),
  };
}

export function reviewSubagents(): SubagentSpec[] {
  return [makeSubagent("security", "router.security"), makeSubagent("quality", "router.quality")];
}

export function debugSubagents(): SubagentSpec[] {
  return [makeSubagent("hypothesis", "router.hypothesis"), makeSubagent("verification", "router.verification")];
}

export function planSubagents(): SubagentSpec[] {
  return [makeSubagent("approach", "router.approach"), makeSubagent("risk", "router.planRisk")];
}

export function agentSubagents(): SubagentSpec[] {
  return [makeSubagent("steps", "router.steps"), makeSubagent("risk", "router.agentRisk")];
}

export function reverseSubagents(): SubagentSpec[] {
  return [makeSubagent("surface", "router.surface")];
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
  const reason = translateCurrent(
    rule ? rule.reason : attachments.length > 0 ? "router.reason.attachments" : "router.reason.general",
  );
  return { primary, reason, subagents: subagentsFor(primary, isComplex(prepared, attachments.length)) };
}
