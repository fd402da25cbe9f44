// The file commands' Windows bodies under Wine: listing order, drive-letter and
// backslash paths, device names, and `root` confinement, links swapped in included.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { driveC, invoke, scratchFolder, sleep, winPath } from "./wine-check.mjs";

test("fs_list puts folders first, then names by their lower-cased code points, with backslash paths", async (t) => {
  const dir = scratchFolder(t);
  mkdirSync(path.join(dir.posix, "zsub"));
  const files = ["Zeta.txt", "alpha.txt", "_u.txt", "10.txt", "~t.txt", "Éclair.txt", "Ωmega.txt"];
  for (const name of files) writeFileSync(path.join(dir.posix, name), "x");

  const expected = ["zsub", "10.txt", "_u.txt", "alpha.txt", "Zeta.txt", "~t.txt", "Éclair.txt", "Ωmega.txt"];
  for (const folder of [dir.win, dir.win + "\\"]) {
    const listed = await invoke("fs_list", { path: folder });
    assert.ok(listed.ok, listed.error);
    assert.deepEqual(listed.value.map((e) => e.name), expected);
    assert.deepEqual(listed.value.map((e) => e.path), expected.map((n) => `${dir.win}\\${n}`), `listing ${folder}`);
    assert.deepEqual(listed.value.map((e) => e.is_dir), expected.map((n) => n === "zsub"));
  }
});

test("fs_write and fs_read take drive-letter paths with backslashes or slashes", async (t) => {
  const base = path.join(driveC, "cv-files");
  t.after(() => rmSync(base, { recursive: true, force: true }));
  const cases = [
    { win: "C:\\cv-files\\new\\é ж.txt", posix: path.join(base, "new", "é ж.txt"), content: "héllo Ωж 😀" },
    { win: "C:/cv-files/slash/a.txt", posix: path.join(base, "slash", "a.txt"), content: "one\r\ntwo" },
    { win: "c:\\cv-files\\mixed/b.txt", posix: path.join(base, "mixed", "b.txt"), content: "" },
  ];
  for (const c of cases) {
    const written = await invoke("fs_write", { path: c.win, content: c.content });
    assert.ok(written.ok, `${c.win}: ${written.error}`);
    assert.equal(written.value.created, true);
    assert.equal(written.value.bytes, Buffer.byteLength(c.content));
    assert.equal(readFileSync(c.posix, "utf8"), c.content, c.win);
    const read = await invoke("fs_read", { path: c.win });
    assert.deepEqual(read, { ok: true, value: c.content }, c.win);
  }
  // Nothing but the targets: no temporary file stays beside them.
  assert.deepEqual(readdirSync(path.join(base, "new")), ["é ж.txt"]);
});

test("device names are never written or read as files", async (t) => {
  const dir = scratchFolder(t);
  // Wine has no console for CON, so only its failure is certain there.
  const notAFile = "Path ini bukan file biasa.";
  const cases = [
    { name: "NUL", text: notAFile },
    { name: "aux.txt", text: notAFile },
    { name: "COM1", text: notAFile },
    { name: "con" },
  ];
  for (const c of cases) {
    const target = `${dir.win}\\${c.name}`;
    const written = await invoke("fs_write", { path: target, content: "data" });
    assert.equal(written.ok, false, `fs_write ${c.name} must fail`);
    const read = await invoke("fs_read", { path: target });
    assert.equal(read.ok, false, `fs_read ${c.name} must fail`);
    if (c.text) assert.deepEqual([written.error, read.error], [c.text, c.text], c.name);
  }
  assert.deepEqual(readdirSync(dir.posix), []);
});

test("root keeps relative and absolute paths inside the workspace", async (t) => {
  const dir = scratchFolder(t);
  mkdirSync(path.join(dir.posix, "ws", "sub"), { recursive: true });
  writeFileSync(path.join(dir.posix, "ws", "sub", "in.txt"), "inside");
  writeFileSync(path.join(dir.posix, "outside.txt"), "secret");
  const root = `${dir.win}\\ws`;

  const allowed = [
    { path: "sub\\in.txt", root },
    { path: "sub/in.txt", root },
    { path: `${root}\\sub\\in.txt`, root },
    { path: `${root.toUpperCase()}\\SUB\\in.txt`, root },
  ];
  for (const args of allowed) assert.deepEqual(await invoke("fs_read", args), { ok: true, value: "inside" }, args.path);

  for (const p of ["..\\outside.txt", "sub\\..\\..\\outside.txt", `${dir.win}\\outside.txt`, "../outside.txt"]) {
    assert.deepEqual(await invoke("fs_read", { path: p, root }), {
      ok: false,
      error: `Path di luar workspace ditolak: ${p}`,
    });
  }
  const refused = await invoke("fs_write", { path: "..\\made.txt", content: "x", root });
  assert.equal(refused.ok, false);
  assert.equal(existsSync(path.join(dir.posix, "made.txt")), false);

  const edited = await invoke("fs_edit", { path: "sub\\in.txt", oldString: "inside", newString: "changed", root });
  assert.ok(edited.ok, edited.error);
  assert.equal(readFileSync(path.join(dir.posix, "ws", "sub", "in.txt"), "utf8"), "changed");
});

// A folder of the workspace swapped for a link to the outside after the path was judged
// and before it is used: the test build stops there (CORVANE_TEST_PLACE_HANDSHAKE) until
// the swap is done. Whatever is then opened must still be checked where it really is.
test("a folder swapped for a link between the check and the use leads nowhere outside", async (t) => {
  const cases = [
    { command: "fs_read", args: { path: "sub\\in.txt" } },
    { command: "fs_list", args: { path: "sub" } },
    { command: "fs_edit", args: { path: "sub\\in.txt", oldString: "secret", newString: "changed" } },
    { command: "fs_write", args: { path: "sub\\in.txt", content: "written" } },
    { command: "fs_write", args: { path: "sub\\deeper\\new.txt", content: "written" } },
  ];
  for (const c of cases) {
    const dir = scratchFolder(t);
    const ws = path.join(dir.posix, "ws");
    const outside = path.join(dir.posix, "outside");
    const handshake = path.join(dir.posix, "handshake");
    for (const folder of [path.join(ws, "sub"), outside, handshake]) mkdirSync(folder, { recursive: true });
    writeFileSync(path.join(ws, "sub", "in.txt"), "inside");
    writeFileSync(path.join(outside, "in.txt"), "secret");

    const env = { CORVANE_TEST_PLACE_HANDSHAKE: winPath(handshake) };
    const answer = invoke(c.command, { ...c.args, root: `${dir.win}\\ws` }, { env });
    while (!existsSync(path.join(handshake, "checked"))) await sleep(20);
    renameSync(path.join(ws, "sub"), path.join(ws, "sub-before"));
    symlinkSync(outside, path.join(ws, "sub"));
    writeFileSync(path.join(handshake, "go"), "");

    const result = await answer;
    const name = `${c.command} ${c.args.path}`;
    assert.deepEqual(result, { ok: false, error: `Path di luar workspace ditolak: ${c.args.path}` }, name);
    assert.deepEqual(readdirSync(outside), ["in.txt"], name);
    assert.equal(readFileSync(path.join(outside, "in.txt"), "utf8"), "secret", name);
  }
});
