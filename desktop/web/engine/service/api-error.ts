// The failure type of every service call and its display texts.
import { currentLang, localeFor, translateCurrent } from "../../ui/lang/translate";

export class ApiError extends Error {
  readonly status: number;
  readonly code: string;

  constructor(status: number, message: string, code = "error") {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.code = code;
  }
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** Reads `error.message`, `message` and `error.code` from a failed answer's
 * body. A 429 that explains nothing gets the usage-limit text rather than
 * the generic "request failed" one, which tells the user less. */
export async function apiErrorFromResponse(response: Response): Promise<ApiError> {
  let message =
    response.status === 429
      ? translateCurrent("error.rate")
      : translateCurrent("error.requestFailed", { status: response.status });
  let code = "http_error";
  let body: unknown;
  try {
    body = JSON.parse(await response.text());
  } catch {
    body = undefined;
  }
  if (body && typeof body === "object") {
    const record = body as { error?: { message?: unknown; code?: unknown }; message?: unknown };
    const error = record.error && typeof record.error === "object" ? record.error : undefined;
    message = nonEmptyText(error?.message) ?? nonEmptyText(record.message) ?? message;
    code = nonEmptyText(error?.code) ?? code;
  }
  return new ApiError(response.status, message, code);
}

/** By name: an abort may come from another realm's DOMException class. */
export function isAbortError(error: unknown): boolean {
  return !!error && typeof error === "object" && (error as { name?: unknown }).name === "AbortError";
}

export function abortError(): DOMException {
  return new DOMException("The operation was aborted.", "AbortError");
}

export function describeError(error: unknown): string {
  if (error instanceof ApiError) {
    if (error.status === 402) return translateCurrent("error.credits");
    if (error.status === 429) return error.message || translateCurrent("error.rate");
    if (error.status === 401) return translateCurrent("error.session");
    return error.message;
  }
  if (isAbortError(error)) return "";
  if (error instanceof Error) return error.message;
  return translateCurrent("app.streamError");
}

/** A credit amount in the interface locale: whole numbers from 100 up, else up to two decimals. */
export function formatAmount(value: number): string {
  return new Intl.NumberFormat(localeFor(currentLang), {
    minimumFractionDigits: 0,
    maximumFractionDigits: Math.abs(value) >= 100 ? 0 : 2,
  }).format(value);
}
