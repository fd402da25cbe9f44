// A small W3C WebDriver client over HTTP for WebKitWebDriver, which launches the app as its
// "browser" and drives its one web view.
import { spawn } from "node:child_process";
import net from "node:net";
import { waitFor, stopProcess } from "./process-utils.mjs";

export const DRIVER_BIN = process.env.WEBKIT_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function request(base, method, path, body, timeoutMs) {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new Error(`WebDriver ${method} ${path}: HTTP ${res.status}, not JSON: ${text.slice(0, 200)}`);
  }
  if (!res.ok) {
    const v = json.value ?? {};
    const err = new Error(`WebDriver ${method} ${path}: ${v.error ?? res.status}: ${v.message ?? text.slice(0, 200)}`);
    err.webdriverError = v.error;
    throw err;
  }
  return json.value;
}

// Starts WebKitWebDriver with the given environment (the browser it launches inherits it).
export async function startDriver({ env }) {
  for (let attempt = 0; attempt < 5; attempt++) {
    const port = await freePort();
    const child = spawn(DRIVER_BIN, [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: ["ignore", "pipe", "pipe"] });
    let log = "";
    child.stdout.on("data", (d) => (log += d));
    child.stderr.on("data", (d) => (log += d));
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitFor(
        async () => {
          if (child.exitCode !== null) throw new Error("driver exited");
          const res = await fetch(`${base}/status`, { signal: AbortSignal.timeout(2_000) });
          return res.ok;
        },
        { timeoutMs: 60_000, intervalMs: 100, what: "WebKitWebDriver to answer /status" },
      );
      return { base, port, process: child, log: () => log, stop: () => stopProcess(child) };
    } catch (err) {
      await stopProcess(child);
      if (attempt === 4) throw new Error(`${err.message}; driver output: ${log}`);
    }
  }
  throw new Error("unreachable");
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  static async create(driver, { binary, args = [], timeoutMs = 120_000 }) {
    const value = await request(
      driver.base,
      "POST",
      "/session",
      { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } } },
      timeoutMs,
    );
    return new Session(driver.base, value.sessionId, value.capabilities);
  }

  cmd(method, path, body, timeoutMs = 30_000) {
    return request(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  url() {
    return this.cmd("GET", "/url");
  }

  title() {
    return this.cmd("GET", "/title");
  }

  navigate(url) {
    return this.cmd("POST", "/url", { url }, 60_000);
  }

  execute(script, args = []) {
    return this.cmd("POST", "/execute/sync", { script, args });
  }

  // `script` gets the callback as its last argument.
  executeAsync(script, args = [], timeoutMs = 30_000) {
    return this.cmd("POST", "/execute/async", { script, args }, timeoutMs + 5_000);
  }

  setScriptTimeout(ms) {
    return this.cmd("POST", "/timeouts", { script: ms });
  }

  // Calls a host command from the page. Never throws for a rejection: resolves
  // { ok: true, value } or { ok: false, error } with exactly what the page saw.
  invoke(command, args = {}) {
    return this.executeAsync(
      `const [cmd, cmdArgs, done] = arguments;
       const host = window.__CORVANE_HOST__;
       if (!host) { done({ ok: false, error: "__CORVANE_HOST__ missing" }); return; }
       host.invoke(cmd, cmdArgs).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error }));`,
      [command, args],
    );
  }

  async delete() {
    try {
      await this.cmd("DELETE", "", undefined, 15_000);
    } catch {
      // The browser may already be gone (the app quit); the driver forgets the session anyway.
    }
  }
}

// Waits until the page has the host bridge (the app's page has loaded far enough).
export async function waitForBridge(session, { timeoutMs = 30_000 } = {}) {
  return waitFor(
    async () =>
      session.execute(
        "return location.href.startsWith('corvane://localhost/') && typeof window.__CORVANE_HOST__ === 'object';",
      ),
    { timeoutMs, intervalMs: 100, what: "the page's host bridge" },
  );
}
