// Path text rules of the host's platform. Windows paths use either slash,
// drive letters and network shares and compare case-insensitively; POSIX
// paths use "/" only and compare exactly (a backslash is an ordinary file-name
// character there).
import { hostPlatform } from "../host";

export interface PathRules {
  /** The path as an absolute path of this platform, or undefined when it is
   * relative (it then belongs under the workspace). */
  absolute(text: string): string | undefined;
  /** `relative` placed under `workspace`. */
  underWorkspace(workspace: string, relative: string): string;
  /** One comparable form: "." and ".." resolved (never above the root), no
   * trailing separator, case folded where the platform ignores case. */
  canonical(path: string): string;
  separator: string;
}

export const windowsPathRules: PathRules = {
  separator: "\\",
  absolute(text) {
    // Two leading separators: a network path (\\server\share\...).
    if (/^[\\/]{2}/.test(text)) return "\\\\" + text.replace(/^[\\/]+/, "").replace(/[\\/]+/g, "\\");
    const unified = text.replace(/[\\/]+/g, "\\");
    return /^[A-Za-z]:\\/.test(unified) ? unified : undefined;
  },
  underWorkspace(workspace, relative) {
    const rel = relative.replace(/[\\/]+/g, "\\").replace(/^\\/, "");
    return workspace.replace(/[\\/]+$/, "") + "\\" + rel;
  },
  canonical(path) {
    const text = path.replace(/\//g, "\\");
    let root = "";
    let rest = text;
    const share = /^\\\\([^\\]+)(?:\\([^\\]+))?/.exec(text);
    const drive = /^[A-Za-z]:/.exec(text);
    if (share) {
      root = share[0];
      rest = text.slice(root.length);
    } else if (drive) {
      root = drive[0];
      rest = text.slice(2);
    } else if (text.startsWith("\\")) {
      root = "";
      rest = text;
    }
    const anchored = root !== "" || text.startsWith("\\");
    const joined = resolveSegments(rest.split("\\"), anchored).join("\\");
    const form = anchored ? root + (joined ? "\\" + joined : "") : joined;
    return form.toLowerCase();
  },
};

export const posixPathRules: PathRules = {
  separator: "/",
  absolute(text) {
    return text.startsWith("/") ? text.replace(/\/+/g, "/") : undefined;
  },
  underWorkspace(workspace, relative) {
    return workspace.replace(/\/+$/, "") + "/" + relative.replace(/\/+/g, "/");
  },
  canonical(path) {
    const anchored = path.startsWith("/");
    const joined = resolveSegments(path.split("/"), anchored).join("/");
    return anchored ? (joined ? "/" + joined : "") : joined;
  },
};

// Empty and "." segments go; ".." takes the segment before it. Below an
// anchored root ".." is dropped; in a relative path it is kept so such a path
// never matches a folder it does not name.
function resolveSegments(segments: string[], anchored: boolean): string[] {
  const out: string[] = [];
  for (const segment of segments) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") {
      if (out.length > 0 && out[out.length - 1] !== "..") out.pop();
      else if (!anchored) out.push(segment);
      continue;
    }
    out.push(segment);
  }
  return out;
}

export function currentPathRules(): PathRules {
  return hostPlatform() === "linux" ? posixPathRules : windowsPathRules;
}
