// A stand-in for the hosted model service: device sign-in, token refresh,
// account, catalog and chat completions (plain and streamed), with a control
// surface for tests. Listens on 127.0.0.1 only; every wait is bounded.
import { approvalPage, lastQuestion, markdownAnswer } from "./approval-page.js";
import http from "node:http";
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { loadDevices, saveDevices, tokenDigest } from "./session-file.js";
import { createUpdateFeed } from "./updates.js";

const maxDelayMs = 10_000;
const defaultStallMs = 20_000;
const maxBodyBytes = 8 * 1024 * 1024;

const corsHeaders = {
  "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
  "Access-Control-Allow-Headers": "Authorization, Content-Type",
  "Access-Control-Max-Age": "600",
};

const endpoints = {
  "/api/desktop/start": "start",
  "/api/desktop/token": "token",
  "/api/desktop/refresh": "refresh",
  "/api/desktop/me": "me",
  "/v1/models": "models",
  "/v1/chat/completions": "chat",
};

const defaultModels = [
  {
    id: "corvane-large",
    display_name: "Corvane Large",
    corvane: { context_window: 200000, credits_per_1m_input: 3000, credits_per_1m_output: 15000, capabilities: ["vision"] },
  },
  {
    id: "corvane-small",
    display_name: "Corvane Small",
    corvane: { context_window: 64000, credits_per_1m_input: 400, credits_per_1m_output: 1600, capabilities: [] },
  },
];

const defaultAccount = { plan: { name: "Pro" }, available_milli: 1234500, expires_at: "2030-01-31T00:00:00.000Z" };
const defaultUsage = { prompt_tokens: 12, completion_tokens: 8, credits_milli: 25 };

function bounded(ms, limit = maxDelayMs) {
  const value = Number(ms);
  if (!Number.isFinite(value) || value <= 0) return 0;
  return Math.min(value, limit);
}

function challengeOf(verifier) {
  return createHash("sha256").update(verifier, "utf8").digest("base64url");
}

function token(prefix) {
  return prefix + "_" + randomBytes(18).toString("base64url");
}

function userCode() {
  const letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  const pick = () => letters[randomBytes(1)[0] % letters.length];
  return pick() + pick() + pick() + pick() + "-" + String(1000 + (randomBytes(2).readUInt16BE() % 9000));
}

function errorBody(message, code) {
  return { error: { message, code } };
}

function freshState(devices = new Map()) {
  return {
    queues: {},
    codes: new Map(), // userCode -> { challenge, expiresAt, state, used }
    devices, // deviceId -> { user, accessDigest, refreshDigest, accessExpiresAt }: digests, not tokens
    log: [],
    hold: null, // { until401, seen, maxMs, waiters: [] }
    config: { codeTtlMs: 600_000, tokenTtlMs: 3_600_000 },
    account: defaultAccount,
    models: defaultModels,
    counts: { refresh: 0, unauthorized: 0 },
  };
}

/** "/pfx/" or "pfx" becomes "/pfx"; nothing or "/" means no prefix. */
function normalizePrefix(prefix) {
  const trimmed = String(prefix ?? "").replace(/^\/+|\/+$/g, "");
  return trimmed === "" ? "" : "/" + trimmed;
}

// `sessionsFile`: the signed-in devices are read from and kept in this file.
export async function startFakeService({ port = 0, prefix = "", autoApprove = false, sessionsFile } = {}) {
  // With a prefix the service answers only beneath it, like one mounted under a path.
  const base = normalizePrefix(prefix);
  let state = freshState(loadDevices(sessionsFile));
  const devicesChanged = () => saveDevices(sessionsFile, state.devices);
  const timers = new Set();
  const openResponses = new Set();
  let closing = false;

  function wait(ms) {
    return new Promise((resolve) => {
      if (closing || ms <= 0) return resolve();
      const timer = setTimeout(() => {
        timers.delete(timer);
        resolve();
      }, ms);
      timers.add(timer);
      timer.resolveNow = resolve;
    });
  }

  function clearTimers() {
    for (const timer of timers) {
      clearTimeout(timer);
      timer.resolveNow?.();
    }
    timers.clear();
  }

  function releaseHold() {
    const hold = state.hold;
    if (!hold) return;
    state.hold = null;
    for (const resolve of hold.waiters) resolve();
  }

  function noteUnauthorized() {
    state.counts.unauthorized += 1;
    const hold = state.hold;
    if (hold) {
      hold.seen += 1;
      if (hold.seen >= hold.until401) releaseHold();
    }
  }

  function issueTokens(deviceId, user) {
    const accessToken = token("at");
    const refreshToken = token("rt");
    const device = {
      user,
      accessDigest: tokenDigest(accessToken),
      refreshDigest: tokenDigest(refreshToken),
      accessExpiresAt: Date.now() + state.config.tokenTtlMs,
    };
    state.devices.set(deviceId, device);
    devicesChanged();
    return {
      access_token: accessToken,
      refresh_token: refreshToken,
      expires_at: new Date(device.accessExpiresAt).toISOString(),
      device_id: deviceId,
      user,
    };
  }

  function authorized(req) {
    const header = req.headers.authorization ?? "";
    if (!header.startsWith("Bearer ")) return false;
    const presented = tokenDigest(header.slice(7));
    for (const device of state.devices.values()) {
      if (device.accessDigest === presented) return device.accessExpiresAt > Date.now();
    }
    return false;
  }

  const control = {
    /** Scripted replies are answered in order, after the natural checks (auth, verifier) pass. */
    enqueue(endpoint, ...replies) {
      (state.queues[endpoint] ??= []).push(...replies);
    },
    reset() {
      releaseHold();
      state = freshState();
      devicesChanged();
    },
    configure(options) {
      Object.assign(state.config, options);
    },
    setAccount(account) {
      state.account = account;
    },
    setModels(models) {
      state.models = models;
    },
    approve(code) {
      const entry = state.codes.get(code);
      if (!entry) return false;
      entry.state = "approved";
      return true;
    },
    deny(code) {
      const entry = state.codes.get(code);
      if (!entry) return false;
      entry.state = "denied";
      return true;
    },
    expire(code) {
      const entry = state.codes.get(code);
      if (!entry) return false;
      entry.expiresAt = Date.now() - 1;
      return true;
    },
    pendingCodes() {
      return [...state.codes.entries()].filter(([, entry]) => entry.state === "pending").map(([code]) => code);
    },
    /** A signed-in device without the browser dance; returns its session record. */
    seedSession({ user = { id: "u_1", email: "dewi@example.com", name: "Dewi" }, expiresAt } = {}) {
      const deviceId = "dev_" + randomUUID();
      const answer = issueTokens(deviceId, user);
      if (expiresAt !== undefined) answer.expires_at = expiresAt;
      return {
        accessToken: answer.access_token,
        refreshToken: answer.refresh_token,
        expiresAt: answer.expires_at,
        deviceId,
        user,
      };
    },
    /** The device's current access token stops being accepted (refresh still works). */
    revokeAccess(deviceId) {
      for (const [id, device] of state.devices) {
        if (deviceId === undefined || id === deviceId) device.accessDigest = tokenDigest(token("revoked"));
      }
      devicesChanged();
    },
    /** Refresh answers wait until this many 401s have been sent (or maxMs passed). */
    holdRefresh(until401, maxMs = 5_000) {
      releaseHold();
      state.hold = { until401, seen: 0, maxMs: bounded(maxMs), waiters: [] };
    },
    log(path) {
      return path ? state.log.filter((entry) => entry.path === path) : [...state.log];
    },
    counts() {
      return { ...state.counts };
    },
  };

  async function readBody(req) {
    const chunks = [];
    let size = 0;
    for await (const chunk of req) {
      size += chunk.length;
      if (size > maxBodyBytes) throw new Error("body too large");
      chunks.push(chunk);
    }
    return Buffer.concat(chunks).toString("utf8");
  }

  function parseJson(text) {
    try {
      return JSON.parse(text);
    } catch {
      return undefined;
    }
  }

  function send(res, status, body, extraHeaders = {}) {
    if (res.writableEnded || res.destroyed) return;
    const isText = typeof body === "string";
    const payload = body === undefined ? "" : isText ? body : JSON.stringify(body);
    res.writeHead(status, {
      ...res.cors,
      "Content-Type": isText ? "text/plain; charset=utf-8" : "application/json",
      ...extraHeaders,
    });
    res.end(payload);
  }

  /** A scripted non-chat reply: { status, json } or { status, text }. */
  function sendScripted(res, reply) {
    const status = reply.status ?? 200;
    send(res, status, reply.text ?? reply.json, reply.headers);
    return status;
  }

  async function handleStart(res, body) {
    const challenge = body?.codeChallenge;
    if (typeof challenge !== "string" || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
      return send(res, 400, errorBody("Invalid code challenge.", "invalid_request"));
    }
    const reply = state.queues.start?.shift();
    if (reply) return sendScripted(res, reply);
    const code = userCode();
    const expiresAt = Date.now() + state.config.codeTtlMs;
    state.codes.set(code, { challenge, expiresAt, state: autoApprove ? "approved" : "pending", used: false });
    send(res, 200, {
      user_code: code,
      verification_url: res.baseUrl + "/device?code=" + encodeURIComponent(code),
      expires_at: new Date(expiresAt).toISOString(),
    });
  }

  async function handleToken(res, body) {
    const entry = state.codes.get(body?.userCode);
    if (!entry || entry.used) return send(res, 400, errorBody("Unknown or used code.", "invalid_grant"));
    if (entry.expiresAt <= Date.now()) return send(res, 410, errorBody("The code has expired.", "expired_token"));
    if (typeof body.verifier !== "string" || challengeOf(body.verifier) !== entry.challenge) {
      return send(res, 400, errorBody("Verifier does not match.", "invalid_grant"));
    }
    const reply = state.queues.token?.shift();
    if (reply) return sendScripted(res, reply);
    if (entry.state === "denied") return send(res, 403, errorBody("The sign-in was denied.", "access_denied"));
    if (entry.state === "pending") return send(res, 428, errorBody("Waiting for approval.", "authorization_pending"));
    entry.used = true;
    const user = { id: "u_" + randomUUID().slice(0, 8), email: "dewi@example.com", name: "Dewi" };
    send(res, 200, issueTokens("dev_" + randomUUID(), user));
  }

  async function handleRefresh(res, body) {
    state.counts.refresh += 1;
    const hold = state.hold;
    if (hold) {
      await Promise.race([new Promise((resolve) => hold.waiters.push(resolve)), wait(hold.maxMs)]);
    }
    const reply = state.queues.refresh?.shift();
    if (reply) return sendScripted(res, reply);
    const device = state.devices.get(body?.deviceId);
    if (!device || device.refreshDigest !== tokenDigest(body?.refreshToken)) {
      return send(res, 401, errorBody("Refresh token is not valid.", "invalid_grant"));
    }
    const answer = issueTokens(body.deviceId, device.user);
    send(res, 200, {
      access_token: answer.access_token,
      refresh_token: answer.refresh_token,
      expires_at: answer.expires_at,
    });
  }

  function chatContent(reply) {
    if (reply.toolCall) return "```tool\n" + JSON.stringify(reply.toolCall) + "\n```";
    return reply.content ?? "";
  }

  function splitContent(content, chunks) {
    if (Array.isArray(chunks)) return chunks;
    if (content === "") return [];
    const size = Math.max(1, Math.ceil(content.length / 3));
    const pieces = [];
    for (let i = 0; i < content.length; i += size) pieces.push(content.slice(i, i + size));
    return pieces;
  }

  function waitForStall(req, reply) {
    return Promise.race([wait(bounded(reply.stallMs ?? defaultStallMs, 60_000)), new Promise((resolve) => req.once("close", resolve))]);
  }

  async function handlePlainChat(req, res, reply, model) {
    await wait(bounded(reply.delayMs));
    if (reply.stall) await waitForStall(req, reply);
    if (reply.json !== undefined || reply.text !== undefined) return sendScripted(res, reply);
    const usage = reply.usage === undefined ? defaultUsage : reply.usage;
    const body = {
      id: "chatcmpl_" + randomUUID(),
      object: "chat.completion",
      model,
      choices: [{ index: 0, message: { role: "assistant", content: chatContent(reply) }, finish_reason: "stop" }],
    };
    if (usage !== null) body.usage = usage;
    send(res, 200, body);
  }

  /** Streamed answer. `raw` writes the given chunks verbatim; otherwise deltas are framed
   * as "data:" events with ordinary chunks carrying `usage: null`, a final usage chunk,
   * then "[DONE]". */
  async function handleStreamChat(req, res, reply, model) {
    res.writeHead(200, { ...res.cors, "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
    openResponses.add(res);
    res.once("close", () => openResponses.delete(res));
    const eol = reply.framing === "crlf" ? "\r\n" : reply.framing === "cr" ? "\r" : "\n";
    const id = "chatcmpl_" + randomUUID();
    const frame = (payload) => "data: " + JSON.stringify(payload) + eol + eol;
    let chunks;
    if (Array.isArray(reply.raw)) {
      chunks = reply.raw.map((item) => (typeof item === "string" ? item : Buffer.from(item)));
    } else {
      chunks = splitContent(chatContent(reply), reply.chunks).map((piece) =>
        frame({ id, object: "chat.completion.chunk", model, choices: [{ index: 0, delta: { content: piece } }], usage: null }),
      );
      if (reply.streamError) chunks.push(frame({ error: { message: reply.streamError, code: "upstream_error" } }));
      const usage = reply.usage === undefined ? defaultUsage : reply.usage;
      if (usage !== null) chunks.push(frame({ id, object: "chat.completion.chunk", model, choices: [], usage }));
      if (reply.done !== false) chunks.push("data: [DONE]" + eol + eol);
    }
    const stallAfter = reply.stall ? (reply.stallAfter ?? 1) : -1;
    for (let i = 0; i < chunks.length; i += 1) {
      if (closing || res.destroyed) return;
      if (i === stallAfter) {
        await waitForStall(req, reply);
        if (closing || res.destroyed) return;
      }
      if (i > 0) await wait(bounded(reply.delayMs));
      res.write(chunks[i]);
    }
    if (stallAfter >= chunks.length) await waitForStall(req, reply);
    res.end();
  }

  async function handleChat(req, res, body) {
    const reply = state.queues.chat?.shift() ?? { content: markdownAnswer(lastQuestion(body)) };
    if (reply.status !== undefined && reply.status !== 200) {
      await wait(bounded(reply.delayMs));
      if (sendScripted(res, reply) === 401) noteUnauthorized();
      return;
    }
    const model = typeof body?.model === "string" ? body.model : "";
    if (body?.stream === true) return handleStreamChat(req, res, reply, model);
    return handlePlainChat(req, res, reply, model);
  }

  async function handleService(req, res, endpoint, text) {
    const body = parseJson(text);
    if (endpoint === "start") return handleStart(res, body);
    if (endpoint === "token") return handleToken(res, body);
    if (endpoint === "refresh") return handleRefresh(res, body);
    if (!authorized(req)) {
      send(res, 401, errorBody("Access token is not valid.", "invalid_token"));
      return noteUnauthorized();
    }
    if (endpoint === "chat") return handleChat(req, res, body);
    const reply = state.queues[endpoint]?.shift();
    if (reply) {
      if (sendScripted(res, reply) === 401) noteUnauthorized();
      return;
    }
    if (endpoint === "me") return send(res, 200, state.account);
    return send(res, 200, { object: "list", data: state.models });
  }

  /** The verification address a person opens: the code, Approve and Deny. */
  function handleDevicePage(req, res, path, url, text) {
    let code = url.searchParams.get("code") ?? "";
    if (req.method === "POST") {
      code = new URLSearchParams(text).get("code") ?? "";
      if (path === "/device/approve") control.approve(code);
      else if (path === "/device/deny") control.deny(code);
    }
    const entry = state.codes.get(code);
    const status = !entry || entry.expiresAt <= Date.now() ? "unknown" : entry.state;
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" });
    res.end(approvalPage(code, status, base));
  }

  async function handleControl(res, path, text) {
    const body = parseJson(text) ?? {};
    const name = path.slice("/__control/".length);
    switch (name) {
      case "enqueue":
        control.enqueue(body.endpoint, ...(Array.isArray(body.replies) ? body.replies : [body.reply]));
        return send(res, 200, { ok: true });
      case "reset":
        control.reset();
        return send(res, 200, { ok: true });
      case "configure":
        control.configure(body);
        return send(res, 200, { ok: true });
      case "account":
        control.setAccount(body);
        return send(res, 200, { ok: true });
      case "models":
        control.setModels(body);
        return send(res, 200, { ok: true });
      case "approve":
      case "deny":
      case "expire":
        return send(res, 200, { ok: control[name](body.userCode) });
      case "pending":
        return send(res, 200, control.pendingCodes());
      case "seed-session":
        return send(res, 200, control.seedSession(body));
      case "revoke-access":
        control.revokeAccess(body.deviceId);
        return send(res, 200, { ok: true });
      case "hold-refresh":
        control.holdRefresh(body.until401, body.maxMs);
        return send(res, 200, { ok: true });
      case "log":
        return send(res, 200, control.log(body.path));
      case "counts":
        return send(res, 200, control.counts());
      default:
        return send(res, 404, errorBody("Unknown control path.", "not_found"));
    }
  }

  const updates = createUpdateFeed();

  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const origin = req.headers.origin;
    res.cors = { "Access-Control-Allow-Origin": origin ?? "*", Vary: "Origin", ...corsHeaders };
    res.baseUrl = "http://127.0.0.1:" + server.address().port + base;
    if (req.method === "OPTIONS") {
      res.writeHead(204, res.cors);
      return res.end();
    }
    const entry = { method: req.method, path: url.pathname, headers: { ...req.headers }, body: "", start: Date.now(), end: null };
    const beneath = base === "" || url.pathname.startsWith(base + "/");
    const path = beneath ? url.pathname.slice(base.length) : "";
    try {
      entry.body = await readBody(req);
      if (path.startsWith("/__control/")) return await handleControl(res, path, entry.body);
      if (path === "/device" || path.startsWith("/device/")) return handleDevicePage(req, res, path, url, entry.body);
      if (updates.handle(req, res, path, res.baseUrl)) return state.log.push(entry);
      state.log.push(entry);
      res.once("close", () => {
        entry.end = Date.now();
      });
      const endpoint = beneath ? endpoints[path] : undefined;
      const allowed = endpoint && (req.method === (endpoint === "me" || endpoint === "models" ? "GET" : "POST"));
      if (!allowed) return send(res, 404, errorBody("Not found.", "not_found"));
      await handleService(req, res, endpoint, entry.body);
    } catch (error) {
      send(res, 500, errorBody(String(error?.message ?? error), "server_error"));
    }
  });

  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  const actualPort = server.address().port;

  return {
    url: "http://127.0.0.1:" + actualPort + base,
    port: actualPort,
    control,
    updates: updates.control,
    close() {
      closing = true;
      updates.close();
      releaseHold();
      clearTimers();
      for (const res of openResponses) res.destroy();
      openResponses.clear();
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
