import { afterEach, describe, expect, test } from "vitest";
import type { PermissionMode } from "../conversation";
import { posixPathRules, windowsPathRules, type PathRules } from "./path-rules";
import { guardPath, isInsideWorkspace, resolveToolPath } from "./workspace-confinement";
import { installFakeHost, removeFakeHost } from "../testing/fake-host";

const missing = "Workspace belum diatur. Pilih folder kerja di panel kanan dulu.";
const required = "Atur workspace agar alat file bisa dipakai, atau pilih Akses penuh.";
const outside = (path: string) => "Path di luar workspace ditolak: " + path;

/** The path a file tool would hand the host, or the refusal text. */
function confine(rules: PathRules, given: string, workspace: string, mode: PermissionMode): string {
  try {
    return guardPath(resolveToolPath(given, workspace, rules), workspace, mode, rules);
  } catch (error) {
    return (error as Error).message;
  }
}

type Row = [given: string, workspace: string, askOrAuto: string, full: string];

describe("Windows paths", () => {
  test.each<Row>([
    ["src\\a.ts", "C:\\proj", "C:\\proj\\src\\a.ts", "C:\\proj\\src\\a.ts"],
    ["/src/a.ts", "C:\\proj", "C:\\proj\\src\\a.ts", "C:\\proj\\src\\a.ts"],
    ['"src/a.ts"', "C:\\proj", "C:\\proj\\src\\a.ts", "C:\\proj\\src\\a.ts"],
    ["'src\\a.ts\"", "C:\\proj", "C:\\proj\\src\\a.ts", "C:\\proj\\src\\a.ts"],
    ["C:notes.txt", "C:\\proj", "C:\\proj\\C:notes.txt", "C:\\proj\\C:notes.txt"],
    [".", "C:\\proj", "C:\\proj\\.", "C:\\proj\\."],
    ["src/a.ts", "C:/proj/", "C:/proj\\src\\a.ts", "C:/proj\\src\\a.ts"],
    ["src\\a.ts", "", missing, missing],
    ["c:/PROJ/src/a.ts", "C:\\proj", "c:\\PROJ\\src\\a.ts", "c:\\PROJ\\src\\a.ts"],
    ["C:\\PROJ", "C:\\proj", "C:\\PROJ", "C:\\PROJ"],
    ["D:\\data\\x.csv", "C:\\proj", outside("D:\\data\\x.csv"), "D:\\data\\x.csv"],
    ["C:\\project2\\x.txt", "C:\\proj", outside("C:\\project2\\x.txt"), "C:\\project2\\x.txt"],
    ["..\\secret.txt", "C:\\proj", outside("C:\\proj\\..\\secret.txt"), "C:\\proj\\..\\secret.txt"],
    ["src\\..\\README.md", "C:\\proj", "C:\\proj\\src\\..\\README.md", "C:\\proj\\src\\..\\README.md"],
    ["D:\\data\\x.csv", "", required, "D:\\data\\x.csv"],
    ["\\\\server\\share\\f.txt", "", required, "\\\\server\\share\\f.txt"],
    ["//server//share/f.txt", "C:\\proj", outside("\\\\server\\share\\f.txt"), "\\\\server\\share\\f.txt"],
    ["\\\\server\\share\\f.txt", "\\\\server\\share", "\\\\server\\share\\f.txt", "\\\\server\\share\\f.txt"],
    ["\\\\server\\share\\..\\..\\other\\f.txt", "\\\\server\\share", "\\\\server\\share\\..\\..\\other\\f.txt", "\\\\server\\share\\..\\..\\other\\f.txt"],
  ])("%j in %j", (given, workspace, askOrAuto, full) => {
    expect(confine(windowsPathRules, given, workspace, "ask")).toBe(askOrAuto);
    expect(confine(windowsPathRules, given, workspace, "auto")).toBe(askOrAuto);
    expect(confine(windowsPathRules, given, workspace, "full")).toBe(full);
  });

  test("a drive root as workspace holds everything on that drive", () => {
    expect(isInsideWorkspace("C:\\", "c:\\any\\file", windowsPathRules)).toBe(true);
    expect(isInsideWorkspace("C:\\", "D:\\file", windowsPathRules)).toBe(false);
  });
});

describe("POSIX paths", () => {
  test.each<Row>([
    ["src/a.ts", "/home/u/proj", "/home/u/proj/src/a.ts", "/home/u/proj/src/a.ts"],
    ["'src//a.ts'", "/home/u/proj/", "/home/u/proj/src/a.ts", "/home/u/proj/src/a.ts"],
    // A backslash is part of a file name here, not a separator.
    ["src\\a.ts", "/home/u/proj", "/home/u/proj/src\\a.ts", "/home/u/proj/src\\a.ts"],
    ["/home/u/proj/src/a.ts", "/home/u/proj", "/home/u/proj/src/a.ts", "/home/u/proj/src/a.ts"],
    ["/home/u/Proj/a.ts", "/home/u/proj", outside("/home/u/Proj/a.ts"), "/home/u/Proj/a.ts"],
    ["/home/u/project2/a.ts", "/home/u/proj", outside("/home/u/project2/a.ts"), "/home/u/project2/a.ts"],
    ["../secret.txt", "/home/u/proj", outside("/home/u/proj/../secret.txt"), "/home/u/proj/../secret.txt"],
    ["src/../README.md", "/home/u/proj", "/home/u/proj/src/../README.md", "/home/u/proj/src/../README.md"],
    ["/etc/passwd", "", required, "/etc/passwd"],
    ["src/a.ts", "", missing, missing],
    // Drive letters and shares mean nothing on POSIX: they stay relative.
    ["C:/x", "/home/u/proj", "/home/u/proj/C:/x", "/home/u/proj/C:/x"],
    ["//server/share", "/home/u/proj", outside("/server/share"), "/server/share"],
    ["/../../home/u/proj/a", "/home/u/proj", "/../../home/u/proj/a", "/../../home/u/proj/a"],
  ])("%j in %j", (given, workspace, askOrAuto, full) => {
    expect(confine(posixPathRules, given, workspace, "ask")).toBe(askOrAuto);
    expect(confine(posixPathRules, given, workspace, "full")).toBe(full);
  });
});

describe("the host's platform picks the rules", () => {
  afterEach(removeFakeHost);

  test.each([
    ["linux", "/home/u/proj/src/a.ts"],
    ["windows", "/home/u/proj\\src\\a.ts"],
  ] as const)("%s", (platform, expected) => {
    installFakeHost(() => null).platform = platform;
    expect(resolveToolPath("src/a.ts", "/home/u/proj")).toBe(expected);
  });
});
