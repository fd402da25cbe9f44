// What the model service sends and takes: the session, the account, the model catalog and
// the chat request and its result. Plain data only, field names as on the wire.
import type { Skill } from "../conversation";

export interface SessionUser {
  id: string;
  email: string;
  name: string | null;
}

export interface DeviceSession {
  accessToken: string;
  refreshToken: string;
  /** Kept exactly as the service sent it; read with `new Date(value)`. */
  expiresAt?: string | number;
  deviceId: string;
  user?: SessionUser;
}

export interface AccountPlan {
  name?: string;
  [key: string]: unknown;
}

export interface AccountSummary {
  plan?: AccountPlan | null;
  available_milli?: number;
  expires_at?: string | number | null;
  [key: string]: unknown;
}

export interface ModelDetails {
  context_window?: number;
  credits_per_1m_input?: number;
  credits_per_1m_output?: number;
  capabilities?: string[];
}

export interface ModelEntry {
  id: string;
  display_name: string;
  corvane?: ModelDetails;
}

export type ChatRole = "system" | "user" | "assistant";

export type ContentPart =
  | { type: "text"; text: string }
  | { type: "image_url"; image_url: { url: string } };

export interface ChatMessage {
  role: ChatRole;
  content: string | ContentPart[];
}

export interface ChatOptions {
  signal?: AbortSignal;
  maxTokens?: number;
  onDelta?: (piece: string) => void;
  workspace?: string;
  skills?: Skill[];
  customInstructions?: string;
  extraSystem?: string;
  extraMessages?: ChatMessage[];
  toolsEnabled?: boolean;
}

export interface ChatUsage {
  inputTokens: number;
  outputTokens: number;
  creditsMilli: number;
}

export interface ChatResult {
  content: string;
  usage: ChatUsage | null;
}
