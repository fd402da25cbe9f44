import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { mkdtempSync, mkdirSync, readFileSync, realpathSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, sep } from "node:path";
import { installFakeHost, removeFakeHost, type FakeHost } from "../testing/fake-host";
import { setCurrentLang } from "../../ui/lang/translate";
import { clipText, runTool } from "./tool-runtime";
import type { ToolContext } from "./tool-types";

const ask: ToolContext = { workspace: "C:\\proj", mode: "ask" };

/** What runTool resolved to: its text, or the failure as shown. */
async function outcome(tool: string, args: Record<string, unknown>, ctx: ToolContext = ask): Promise<string> {
  try {
    return (await runTool(tool, args, ctx)).text;
  } catch (error) {
    return error instanceof Error ? "Error: " + error.message : "Host: " + String(error);
  }
}

afterEach(() => {
  removeFakeHost();
  setCurrentLang("id");
});

test.each([
  ["trimmed first", "  abc \n", 3, "abc"],
  ["exactly at the limit, no marker", "x".repeat(6000), undefined, "x".repeat(6000)],
  ["one over the default limit", "x".repeat(6001), undefined, "x".repeat(6000) + "\n\n[... dipotong ...]"],
  ["a given limit", " abcdef ", 4, "abcd\n\n[... dipotong ...]"],
])("clipText: %s", (_name, text, limit, clipped) => {
  expect(clipText(text, limit)).toBe(clipped);
});

test("outside the desktop shell every tool fails with the local-only text", async () => {
  expect(await outcome("nope", {})).toBe("Error: Alat lokal hanya tersedia di aplikasi desktop.");
});

describe("arguments sent to the host", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = installFakeHost((name) => {
      if (name === "fs_list") return [];
      if (name === "fs_write") return { path: "p", bytes: 1, created: true };
      if (name === "fs_edit") return { path: "p", replacements: 1 };
      if (name === "shell_run") return { exit_code: 0, stdout: "", stderr: "", duration_ms: 1, truncated: false, timed_out: false };
      return "";
    });
  });

  test.each<[string, string, Record<string, unknown>, ToolContext, Record<string, unknown>]>([
    ["fs_list defaults to the workspace", "fs_list", {}, ask, { path: "C:\\proj\\.", limit: 300, root: "C:\\proj" }],
    ["fs_read max_bytes as text", "fs_read", { path: "a", max_bytes: "100" }, ask, { path: "C:\\proj\\a", maxBytes: 100, root: "C:\\proj" }],
    ["fs_read max_bytes 0", "fs_read", { path: "a", max_bytes: 0 }, ask, { path: "C:\\proj\\a", maxBytes: 300000, root: "C:\\proj" }],
    ["fs_read in full mode has no root", "fs_read", { path: "D:\\x" }, { workspace: "", mode: "full" }, { path: "D:\\x", maxBytes: 300000 }],
    ["fs_write", "fs_write", { path: "n.txt" }, ask, { path: "C:\\proj\\n.txt", root: "C:\\proj", content: "" }],
    [
      "fs_edit replace_all spelled false counts as true",
      "fs_edit",
      { path: "a", old_string: "x", replace_all: "false" },
      { workspace: "C:\\proj", mode: "auto" },
      { path: "C:\\proj\\a", root: "C:\\proj", oldString: "x", newString: "", replaceAll: true },
    ],
    ["shell without cwd runs in the trimmed workspace", "shell", { command: " dir " }, { workspace: " C:\\proj ", mode: "ask" }, { command: "dir", cwd: "C:\\proj", timeoutMs: 45000 }],
    ["shell with a cwd", "shell", { command: "dir", cwd: "src", timeout_ms: 1000 }, ask, { command: "dir", cwd: "C:\\proj\\src", timeoutMs: 1000 }],
    ["shell with no workspace in full", "shell", { command: "dir", cwd: false }, { workspace: "", mode: "full" }, { command: "dir", timeoutMs: 45000 }],
    [
      "desktop keeps only typed values",
      "desktop",
      { action: "click", x: 5, y: "6", text: 7, keys: "^s", window: "Notepad" },
      ask,
      { action: "click", x: 5, keys: "^s", window: "Notepad" },
    ],
  ])("%s", async (_name, tool, args, ctx, sent) => {
    await runTool(tool, args, ctx);
    expect(host.calls.at(-1)?.args).toEqual(sent);
  });

  test.each<[string, string, Record<string, unknown>, string]>([
    ["a path outside", "fs_read", { path: "D:\\x" }, "Error: Path di luar workspace ditolak: D:\\x"],
    ["a cwd outside", "shell", { command: "dir", cwd: "..\\.." }, "Error: Path di luar workspace ditolak: C:\\proj\\..\\.."],
    ["a blank command, before its bad cwd", "shell", { command: "  ", cwd: "D:\\x" }, "Error: Perintah kosong."],
    ["args the model left empty", "shell", {}, "Error: Perintah kosong."],
    ["an unknown action", "desktop", { action: "Click" }, "Error: Aksi desktop tidak dikenal: Click"],
    ["no action", "desktop", {}, "Error: Aksi desktop tidak dikenal: (kosong)"],
    ["an unknown tool", "grep", { path: "a" }, "Error: Alat tidak dikenal: grep"],
  ])("refuses %s without calling the host", async (_name, tool, args, text) => {
    expect(await outcome(tool, args)).toBe(text);
    expect(host.calls).toEqual([]);
  });
});

describe("result texts", () => {
  test.each<[string, unknown, string, Record<string, unknown>, string]>([
    [
      "fs_list",
      [
        { name: "src", path: "C:\\proj\\src", is_dir: true, size: 0 },
        { name: "a.ts", path: "C:\\proj\\a.ts", is_dir: false, size: 12 },
      ],
      "fs_list",
      {},
      "C:\\proj\\.\n[dir] src\n[file] a.ts (12 B)",
    ],
    ["an empty folder", [], "fs_list", {}, "Folder kosong: C:\\proj\\."],
    ["a long file", "x".repeat(10_000), "fs_read", { path: "a" }, "x".repeat(6000) + "\n\n[... dipotong ...]"],
    ["a new file", { path: "C:\\proj\\notes.txt", bytes: 12, created: true }, "fs_write", { path: "notes.txt" }, "Dibuat: C:\\proj\\notes.txt (12 byte)"],
    ["an edit", { path: "C:\\proj\\a", replacements: 2 }, "fs_edit", { path: "a" }, "Diedit: C:\\proj\\a (2 penggantian)"],
    [
      "a quiet command",
      { exit_code: 0, stdout: " ", stderr: "", duration_ms: 120, truncated: false, timed_out: false },
      "shell",
      { command: "dir" },
      "exit 0 · 120 ms",
    ],
    [
      "a command killed at its limit",
      { exit_code: null, stdout: "out\n", stderr: "err", duration_ms: 45012, truncated: true, timed_out: true },
      "shell",
      { command: "dir" },
      "exit ? · 45012 ms · timeout\nstdout:\nout\nstderr:\nerr\n[output dipotong]",
    ],
    ["windows", [{ pid: 4, process: "code", title: "a" }], "windows", {}, "4\tcode\ta"],
    ["no windows", [], "windows", {}, "Tidak ada jendela terdeteksi."],
    ["a desktop action", null, "desktop", { action: "focus" }, 'Aksi desktop "focus" dijalankan.'],
  ])("%s", async (_name, answer, tool, args, text) => {
    installFakeHost(() => answer);
    expect(await outcome(tool, args)).toBe(text);
  });

  test("a host failure passes through as the host's own string", async () => {
    installFakeHost(() => {
      throw "Isi file melebihi 2 MB.";
    });
    expect(await outcome("fs_read", { path: "a" })).toBe("Host: Isi file melebihi 2 MB.");
  });

  test("a screenshot too large to read back has no image", async () => {
    installFakeHost((name) => {
      if (name === "screen_capture") return { path: "C:\\s\\shot-1.png", width: 1920, height: 1080 };
      throw "File gambar melebihi 2 MB.";
    });
    setCurrentLang("en");
    expect(await runTool("screenshot", {}, ask)).toEqual({ text: "Screenshot 1920x1080: C:\\s\\shot-1.png" });
  });
});

// The native host, given `root`, refuses a target whose real path leaves it.
describe("links out of the workspace", () => {
  let dir: string;
  beforeEach(() => {
    dir = realpathSync(mkdtempSync(join(tmpdir(), "cv-confine-")));
    mkdirSync(join(dir, "proj"));
    mkdirSync(join(dir, "outside"));
    writeFileSync(join(dir, "outside", "secret.txt"), "secret");
    writeFileSync(join(dir, "proj", "own.txt"), "own");
    symlinkSync(join(dir, "outside"), join(dir, "proj", "link"));
    const host = installFakeHost((name, args) => {
      const path = String(args?.path);
      if (args?.root !== undefined) {
        const root = realpathSync(String(args.root));
        const real = realpathSync(path);
        if (real !== root && !real.startsWith(root + sep)) throw "Path di luar workspace ditolak: " + path;
      }
      if (name === "fs_read") return readFileSync(path, "utf8");
      throw "unexpected " + name;
    });
    host.platform = "linux";
  });
  afterEach(() => rmSync(dir, { recursive: true, force: true }));

  test.each<[string, ToolContext["mode"], string]>([
    ["own.txt", "ask", "own"],
    ["link/secret.txt", "ask", "Host: Path di luar workspace ditolak: WS/link/secret.txt"],
    ["link/secret.txt", "auto", "Host: Path di luar workspace ditolak: WS/link/secret.txt"],
    ["link/secret.txt", "full", "secret"],
  ])("%s in %s", async (path, mode, expected) => {
    const workspace = join(dir, "proj");
    expect(await outcome("fs_read", { path }, { workspace, mode })).toBe(expected.replace("WS", workspace));
  });
});
