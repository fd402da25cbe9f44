export interface ServiceSession {
  accessToken: string;
  refreshToken: string;
  expiresAt: string | number;
  deviceId: string;
  user: { id: string; email: string; name: string | null };
}

export interface LogEntry {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  start: number;
  end: number | null;
}

/** One scripted answer; see README.md for the fields each endpoint reads. */
export interface ScriptedReply {
  status?: number;
  json?: unknown;
  text?: string;
  headers?: Record<string, string>;
  content?: string;
  toolCall?: { tool: string; args?: Record<string, unknown> };
  usage?: { prompt_tokens?: number; completion_tokens?: number; credits_milli?: number } | null;
  chunks?: string[];
  raw?: (string | Uint8Array)[];
  framing?: "lf" | "crlf" | "cr";
  streamError?: string;
  done?: boolean;
  delayMs?: number;
  stall?: boolean;
  stallAfter?: number;
  stallMs?: number;
}

export type Endpoint = "start" | "token" | "refresh" | "me" | "models" | "chat";

export interface FakeControl {
  enqueue(endpoint: Endpoint, ...replies: ScriptedReply[]): void;
  reset(): void;
  configure(options: { codeTtlMs?: number; tokenTtlMs?: number }): void;
  setAccount(account: unknown): void;
  setModels(models: unknown[]): void;
  approve(userCode: string): boolean;
  deny(userCode: string): boolean;
  expire(userCode: string): boolean;
  pendingCodes(): string[];
  seedSession(options?: { user?: ServiceSession["user"]; expiresAt?: string | number }): ServiceSession;
  revokeAccess(deviceId?: string): void;
  holdRefresh(until401: number, maxMs?: number): void;
  log(path?: string): LogEntry[];
  counts(): { refresh: number; unauthorized: number };
}

export type UpdateScenario =
  | "ok" | "bad-signature" | "other-key" | "tampered" | "version-mismatch"
  | "stalled-feed" | "stalled-download" | "error500";

/** The signed update feed (see updates.js). */
export interface UpdateControl {
  /** Base64 of the whole minisign public-key file of this service's signing key. */
  publicKey: string;
  setRelease(release: { version: string; notes?: string; date?: string; target?: string; file: Uint8Array; scenario?: UpdateScenario }): void;
  setScenario(scenario: UpdateScenario): void;
  clearRelease(): void;
}

export interface FakeService {
  url: string;
  port: number;
  control: FakeControl;
  updates: UpdateControl;
  close(): Promise<void>;
}

/** `prefix` ("/pfx"): the service answers only beneath that path, and `url` includes it.
 * `autoApprove`: every sign-in code is approved at once. */
export function startFakeService(options?: { port?: number; prefix?: string; autoApprove?: boolean }): Promise<FakeService>;
