// The conversation records the engine and the interface share: threads, messages, steps,
// subagent passes, attachments, skills. Plain data only, and the ids new records take;
// field order matches the stored JSON so serialised records read naturally.

/** A fresh id for a new thread, message or tool step. */
export function newId(): string {
  return crypto.randomUUID();
}

export type WorkModeId = "auto" | "ask" | "plan" | "agent" | "review" | "debug" | "docs" | "reverse";

export type PermissionMode = "ask" | "auto" | "full";

export type StepStatus = "awaiting" | "running" | "done" | "denied" | "error";

export type SubagentStatus = "queued" | "running" | "done" | "failed";

export type AttachmentKind = "text" | "image";

export type SubagentRoleId =
  | "security"
  | "quality"
  | "hypothesis"
  | "verification"
  | "approach"
  | "risk"
  | "steps"
  | "surface";

export interface TextAttachment {
  kind: "text";
  id: string;
  name: string;
  path: string;
  content: string;
}

export interface ImageAttachment {
  kind: "image";
  id: string;
  name: string;
  path: string;
  mime: string;
  dataUrl: string;
}

export type Attachment = TextAttachment | ImageAttachment;

export interface ToolStep {
  id: string;
  tool: string;
  label: string;
  args: Record<string, unknown>;
  status: StepStatus;
  output?: string;
  image?: string;
}

export interface SubagentRun {
  id: SubagentRoleId;
  title: string;
  focus: string;
  status: SubagentStatus;
  output?: string;
  creditsMilli?: number;
}

export interface MessageRoute {
  primary: WorkModeId;
  reason: string;
}

export interface ThreadMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  createdAt: number;
  agentId: WorkModeId;
  modelId: string;
  attachments?: Attachment[];
  route?: MessageRoute;
  subagents?: SubagentRun[];
  steps?: ToolStep[];
  creditsMilli?: number;
  error?: boolean;
}

export interface Thread {
  id: string;
  title: string;
  createdAt: number;
  updatedAt: number;
  /** When the user last opened it; absent until then. Counts as use for what the store keeps. */
  openedAt?: number;
  agentId: WorkModeId;
  modelId: string;
  messages: ThreadMessage[];
}

export interface Skill {
  id: string;
  name: string;
  description: string;
  content: string;
}
