// How the formatting worker is built, by the app's build and the bench pages' alike.
import { fileURLToPath } from "node:url";

// The worker has no document: the entity decoder's browser build decodes through one, so
// the worker takes the package's plain build (its "worker" export).
const workerEntities = {
  name: "worker-entity-decoder",
  enforce: "pre" as const,
  resolveId(source: string) {
    if (source !== "decode-named-character-reference") return null;
    return fileURLToPath(new URL("./node_modules/decode-named-character-reference/index.js", import.meta.url));
  },
};

export const workerOptions = { format: "es" as const, plugins: () => [workerEntities] };
