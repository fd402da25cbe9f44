// Looking at and acting on X windows: xdotool / xwininfo / xprop for queries and moves, and a
// minimal X11 protocol client for the one thing those tools cannot do on a bare server:
// asking a window to close the way a window manager does (WM_DELETE_WINDOW).
import net from "node:net";
import { run, waitFor } from "./process-utils.mjs";

const xenv = (display) => ({ ...process.env, DISPLAY: display });

// All windows whose name matches the title exactly, mapped or not.
export async function findWindows(display, title, { onlyVisible = false } = {}) {
  const args = ["search"];
  if (onlyVisible) args.push("--onlyvisible");
  args.push("--name", `^${title.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`);
  const r = await run("xdotool", args, { env: xenv(display), timeoutMs: 60_000 });
  return r.stdout.split(/\s+/).filter(Boolean).map(Number);
}

// Waits for exactly one visible window with that title; returns its id.
export async function waitForWindow(display, title, { timeoutMs = 60_000, intervalMs = 50 } = {}) {
  return waitFor(
    async () => {
      const ids = await findWindows(display, title, { onlyVisible: true });
      return ids.length > 0 ? ids[0] : null;
    },
    { timeoutMs, intervalMs, what: `a visible window titled "${title}" on ${display}` },
  );
}

// Position (root coordinates), size and map state from xwininfo.
export async function windowInfo(display, id) {
  const r = await run("xwininfo", ["-id", String(id)], { env: xenv(display), timeoutMs: 60_000 });
  if (r.code !== 0) throw new Error(`xwininfo failed for ${id}: ${r.stderr}`);
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(r.stdout)?.[1]);
  return {
    x: num("Absolute upper-left X"),
    y: num("Absolute upper-left Y"),
    width: num("Width"),
    height: num("Height"),
    mapState: /Map State:\s+(\w+)/.exec(r.stdout)?.[1],
  };
}

export async function windowName(display, id) {
  const r = await run("xdotool", ["getwindowname", String(id)], { env: xenv(display), timeoutMs: 60_000 });
  return r.stdout.replace(/\n$/, "");
}

// WM_NORMAL_HINTS as xprop prints them, e.g. { min: [1080, 720] }.
export async function sizeHints(display, id) {
  const r = await run("xprop", ["-id", String(id), "WM_NORMAL_HINTS"], { env: xenv(display), timeoutMs: 60_000 });
  const min = /minimum size:\s*(\d+) by (\d+)/.exec(r.stdout);
  return { raw: r.stdout, min: min ? [Number(min[1]), Number(min[2])] : null };
}

// The frame a window manager draws around the window: [left, right, top, bottom], or null
// while it has not said.
export async function frameExtents(display, id) {
  const r = await run("xprop", ["-id", String(id), "_NET_FRAME_EXTENTS"], { env: xenv(display), timeoutMs: 60_000 });
  const m = /=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/.exec(r.stdout);
  return m ? m.slice(1).map(Number) : null;
}

export async function moveAndResize(display, id, { x, y, width, height }) {
  const r = await run(
    "xdotool",
    ["windowmove", String(id), String(x), String(y), "windowsize", String(id), String(width), String(height)],
    { env: xenv(display), timeoutMs: 60_000 },
  );
  if (r.code !== 0) throw new Error(`xdotool move/resize failed: ${r.stderr}`);
}

// ---- raw protocol: WM_DELETE_WINDOW -------------------------------------------------------

function pad4(n) {
  return (4 - (n % 4)) % 4;
}

// Opens a connection to the server's local socket and completes the set-up handshake.
function connect(display) {
  const number = /^:(\d+)/.exec(display)?.[1];
  if (number === undefined) throw new Error(`unsupported DISPLAY ${display}`);
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(`/tmp/.X11-unix/X${number}`);
    let buffered = Buffer.alloc(0);
    const replies = [];
    let handshakeDone = false;
    const fail = (err) => {
      socket.destroy();
      reject(err);
    };
    socket.once("error", fail);
    socket.on("connect", () => {
      const setup = Buffer.alloc(12);
      setup.write("l", 0, "latin1"); // little-endian
      setup.writeUInt16LE(11, 2);
      setup.writeUInt16LE(0, 4);
      socket.write(setup); // no authorization: the server is local and private
    });
    socket.on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      if (!handshakeDone) {
        if (buffered.length < 8) return;
        const total = 8 + buffered.readUInt16LE(6) * 4;
        if (buffered.length < total) return;
        if (buffered[0] !== 1) return fail(new Error("X server refused the connection"));
        buffered = buffered.subarray(total);
        handshakeDone = true;
        socket.off("error", fail);
        resolve({ socket, next: nextMessage });
      }
      while (buffered.length >= 32) {
        // Replies (1) may be longer than 32 bytes; errors (0) and events are exactly 32.
        const extra = buffered[0] === 1 ? buffered.readUInt32LE(4) * 4 : 0;
        if (buffered.length < 32 + extra) break;
        replies.push(buffered.subarray(0, 32 + extra));
        buffered = buffered.subarray(32 + extra);
      }
      flush();
    });
    const waiters = [];
    function flush() {
      while (replies.length && waiters.length) waiters.shift()(replies.shift());
    }
    function nextMessage() {
      return new Promise((res) => {
        waiters.push(res);
        flush();
      });
    }
  });
}

async function internAtom(conn, name) {
  const bytes = Buffer.from(name, "latin1");
  const req = Buffer.alloc(8 + bytes.length + pad4(bytes.length));
  req[0] = 16; // InternAtom
  req[1] = 0; // only-if-exists: false
  req.writeUInt16LE(req.length / 4, 2);
  req.writeUInt16LE(bytes.length, 4);
  bytes.copy(req, 8);
  conn.socket.write(req);
  const reply = await conn.next();
  if (reply[0] !== 1) throw new Error(`InternAtom ${name} failed (X error ${reply[1]})`);
  return reply.readUInt32LE(8);
}

// Sends the ClientMessage a window manager sends when the user closes a window.
export async function requestClose(display, windowId) {
  const conn = await connect(display);
  try {
    const protocols = await internAtom(conn, "WM_PROTOCOLS");
    const deleteWindow = await internAtom(conn, "WM_DELETE_WINDOW");
    const req = Buffer.alloc(44);
    req[0] = 25; // SendEvent
    req[1] = 0; // propagate: false
    req.writeUInt16LE(11, 2);
    req.writeUInt32LE(windowId, 4); // destination
    req.writeUInt32LE(0, 8); // event mask: none, i.e. to the window's owner
    const ev = 12;
    req[ev] = 33; // ClientMessage
    req[ev + 1] = 32; // format
    req.writeUInt32LE(windowId, ev + 4);
    req.writeUInt32LE(protocols, ev + 8);
    req.writeUInt32LE(deleteWindow, ev + 12);
    req.writeUInt32LE(0, ev + 16); // CurrentTime
    conn.socket.write(req);
    // GetInputFocus as a round trip: its reply means the SendEvent was processed (an error
    // for a bad window would arrive first).
    const sync = Buffer.alloc(4);
    sync[0] = 43;
    sync.writeUInt16LE(1, 2);
    conn.socket.write(sync);
    const first = await conn.next();
    if (first[0] === 0) throw new Error(`SendEvent failed (X error ${first[1]})`);
  } finally {
    conn.socket.destroy();
  }
}
