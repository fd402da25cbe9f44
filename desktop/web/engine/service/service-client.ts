// Authenticated client of the model service: keeps the session fresh with one
// shared refresh, retries after a 401, and sends plain or streamed chats.
import { ApiError, apiErrorFromResponse } from "./api-error";
import { raceAbort } from "./abort-race";
// The one import against the engine's direction: streamChat/complete take a Thread, so the client builds its messages.
import { buildChatMessages } from "../run/request-assembly";
import { errorMessageOf, readChatStream, usageFrom } from "./sse-stream";
import { translateCurrent } from "../../ui/lang/translate";
import type { Thread, WorkModeId } from "../conversation";
import type { AccountSummary, ChatOptions, ChatResult, DeviceSession, ModelEntry } from "./wire-types";

export { ApiError, apiErrorFromResponse, describeError, formatAmount, isAbortError } from "./api-error";

/** Refresh when this little (or less) remains before the access token expires. */
export const refreshMarginMs = 90_000;

export interface RequestOptions {
  method?: string;
  body?: string;
  signal?: AbortSignal;
}

/** An unreadable or missing expiry counts as due. */
export function isSessionDue(session: DeviceSession, now = Date.now()): boolean {
  const expires = new Date(session.expiresAt as string | number).getTime();
  if (Number.isNaN(expires)) return true;
  return expires - now <= refreshMarginMs;
}

function discard(response: Response): void {
  response.body?.cancel().catch(() => {});
}

export class ServiceClient {
  readonly baseUrl: string;
  session: DeviceSession;
  refreshing: Promise<DeviceSession> | null = null;
  readonly onSession: (session: DeviceSession) => void;

  constructor(baseUrl: string, session: DeviceSession, onSession: (session: DeviceSession) => void = () => {}) {
    this.baseUrl = baseUrl.replace(/\/+$/, "");
    this.session = session;
    this.onSession = onSession;
  }

  headers(extra: Record<string, string> = {}): Record<string, string> {
    const result: Record<string, string> = {
      Authorization: "Bearer " + this.session.accessToken,
      "Content-Type": "application/json",
    };
    for (const [name, value] of Object.entries(extra)) {
      for (const existing of Object.keys(result)) {
        if (existing.toLowerCase() === name.toLowerCase()) delete result[existing];
      }
      result[name] = value;
    }
    return result;
  }

  update(session: DeviceSession): DeviceSession {
    this.session = session;
    this.onSession(session);
    return session;
  }

  /** The signal only ends this caller's wait: the shared refresh goes on and
   * still installs its session, since the service may already have rotated
   * the refresh token. */
  refresh(force = false, signal?: AbortSignal): Promise<DeviceSession> {
    if (!force && !isSessionDue(this.session)) return Promise.resolve(this.session);
    if (!this.refreshing) {
      const running = this.sendRefresh().finally(() => {
        if (this.refreshing === running) this.refreshing = null;
      });
      running.catch(() => {});
      this.refreshing = running;
    }
    return raceAbort(this.refreshing, signal);
  }

  private async sendRefresh(): Promise<DeviceSession> {
    const current = this.session;
    const response = await fetch(this.baseUrl + "/api/desktop/refresh", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ deviceId: current.deviceId, refreshToken: current.refreshToken }),
    });
    if (!response.ok) throw await apiErrorFromResponse(response);
    const body = (await response.json()) as { access_token: string; refresh_token: string; expires_at: string | number };
    return this.update({
      accessToken: body.access_token,
      refreshToken: body.refresh_token,
      expiresAt: body.expires_at,
      deviceId: current.deviceId,
      user: current.user,
    });
  }

  async request(path: string, options: RequestOptions = {}, retry = true): Promise<Response> {
    await this.refresh(false, options.signal);
    const response = await fetch(this.baseUrl + path, {
      method: options.method ?? "GET",
      body: options.body,
      signal: options.signal,
      headers: this.headers(),
    });
    if (response.status !== 401 || !retry) return response;
    discard(response);
    await this.refresh(true, options.signal);
    return this.request(path, options, false);
  }

  async me(): Promise<AccountSummary> {
    const response = await this.request("/api/desktop/me");
    if (!response.ok) throw await apiErrorFromResponse(response);
    return (await response.json()) as AccountSummary;
  }

  async models(): Promise<ModelEntry[]> {
    const response = await this.request("/v1/models");
    if (!response.ok) throw await apiErrorFromResponse(response);
    const body = (await response.json()) as { data?: unknown };
    return Array.isArray(body?.data) ? (body.data as ModelEntry[]) : [];
  }

  /** Up to three sends: the request with its retry, then once more after a second 401. */
  private async sendChat(body: Record<string, unknown>, signal?: AbortSignal): Promise<Response> {
    const options: RequestOptions = { method: "POST", body: JSON.stringify(body), signal };
    let response = await this.request("/v1/chat/completions", options);
    if (response.status === 401) {
      discard(response);
      response = await this.request("/v1/chat/completions", options, false);
    }
    if (!response.ok) throw await apiErrorFromResponse(response);
    return response;
  }

  async streamChat(thread: Thread, modeId: WorkModeId, modelId: string, options: ChatOptions): Promise<ChatResult> {
    const body = {
      model: modelId,
      messages: buildChatMessages(thread, modeId, options),
      stream: true,
      stream_options: { include_usage: true },
      temperature: 0.4,
      max_tokens: options.maxTokens ?? 4096,
    };
    const response = await this.sendChat(body, options.signal);
    if (!response.body) throw new ApiError(502, translateCurrent("error.emptyResponse"), "error");
    return readChatStream(response.body, options.onDelta ?? (() => {}), options.signal);
  }

  async complete(thread: Thread, modeId: WorkModeId, modelId: string, options: ChatOptions): Promise<ChatResult> {
    const body = {
      model: modelId,
      messages: buildChatMessages(thread, modeId, options),
      stream: false,
      temperature: 0.4,
      max_tokens: options.maxTokens ?? 900,
    };
    const response = await this.sendChat(body, options.signal);
    const parsed = (await raceAbort(response.json(), options.signal)) as {
      choices?: { message?: { content?: unknown } }[];
      usage?: unknown;
    };
    // A 2xx answer that reports an error is a failure, as in the stream.
    const failure = errorMessageOf(parsed);
    if (failure !== undefined) throw new ApiError(502, failure, "error");
    const content = parsed?.choices?.[0]?.message?.content;
    return {
      content: typeof content === "string" ? content : "",
      usage: parsed?.usage && typeof parsed.usage === "object" ? usageFrom(parsed.usage) : null,
    };
  }
}

export function createServiceClient(
  baseUrl: string,
  session: DeviceSession,
  onSession?: (session: DeviceSession) => void,
): ServiceClient {
  return new ServiceClient(baseUrl, session, onSession);
}
