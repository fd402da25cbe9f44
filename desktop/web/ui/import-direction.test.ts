// Imports run one way: the interface stands on the engine, the engine's folders stand on one
// another in a fixed order, and screens stand on ui/shared and ui/lang, never on ui/app.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const web = resolve(__dirname, "..");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

function resolveImport(from: string, spec: string): string {
  const base = resolve(dirname(from), spec);
  const found = [base, base + ".ts", base + ".tsx", join(base, "index.ts")].find((p) => {
    try {
      return statSync(p).isFile();
    } catch {
      return false;
    }
  });
  return relative(web, found ?? base);
}

interface Edge {
  from: string;
  to: string;
}

const edges: Edge[] = ["engine", "ui"].flatMap((top) =>
  sourceFiles(join(web, top)).flatMap((file) => {
    const text = readFileSync(file, "utf8");
    const specs = [...text.matchAll(/(?:\bfrom|\bimport|\bvi\.mock\()\s*\(?\s*["'](\.{1,2}\/[^"']+)["']/g)];
    return specs.map((m) => ({ from: relative(web, file), to: resolveImport(file, m[1]) }));
  }),
);

const isTest = (path: string) => /\.test\.tsx?$|\/testing\/|test-setup\.ts$/.test(path);

// The engine's layers, lowest first: a file may import its own layer and the ones below.
const engineLayers: [RegExp, number][] = [
  [/^engine\/(host|conversation)\.ts$/, 0],
  [/^engine\/service\//, 1],
  [/^engine\/tools\//, 2],
  [/^engine\/approval\//, 3],
  [/^engine\/run\//, 4],
];
const layerOf = (path: string) => engineLayers.find(([pattern]) => pattern.test(path))?.[1];
// The service client's chat calls take a thread and build its messages (their signature).
const allowedUpward = new Set(["engine/service/service-client.ts -> engine/run/request-assembly.ts"]);

const shown = (list: Edge[]) => list.map((e) => `${e.from} -> ${e.to}`);

describe("import direction", () => {
  it("finds the imports it judges", () => {
    expect(edges.length).toBeGreaterThan(300);
    expect(shown(edges)).toContain("ui/main.tsx -> ui/app/App.tsx");
  });

  it("keeps the engine's folders in their order", () => {
    const upward = edges.filter((e) => {
      if (isTest(e.from)) return false;
      const [from, to] = [layerOf(e.from), layerOf(e.to)];
      return from !== undefined && to !== undefined && to > from;
    });
    expect(shown(upward).filter((e) => !allowedUpward.has(e))).toEqual([]);
  });

  it("lets the engine reach the interface only for its texts, which import nothing of the engine", () => {
    const engineToUi = edges.filter((e) => !isTest(e.from) && e.from.startsWith("engine/") && e.to.startsWith("ui/"));
    expect(shown(engineToUi.filter((e) => !e.to.startsWith("ui/lang/")))).toEqual([]);
    const langOut = edges.filter((e) => e.from.startsWith("ui/lang/") && !isTest(e.from) && !e.to.startsWith("ui/lang/"));
    expect(shown(langOut)).toEqual([]);
  });

  it("builds the screens on ui/shared and ui/lang, never on ui/app", () => {
    const intoApp = edges.filter(
      (e) => e.to.startsWith("ui/app/") && !e.from.startsWith("ui/app/") && e.from !== "ui/main.tsx",
    );
    expect(shown(intoApp)).toEqual([]);
    const sharedOut = edges.filter(
      (e) => e.from.startsWith("ui/shared/") && !/^(ui\/shared|ui\/lang|engine)\//.test(e.to),
    );
    expect(shown(sharedOut)).toEqual([]);
  });
});
