// Proportional set size (PSS) of process trees, and the other WebKit processes on the machine
// that share library pages with a measured one (and so lower its PSS).
import { readFileSync, readdirSync } from "node:fs";

function parents() {
  const children = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {
      /* gone already */
    }
  }
  return children;
}

export function descendants(root) {
  const children = parents();
  const out = [root];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) ?? []));
  return out;
}

export function pssOf(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

/** Memory only this process maps (Private_Clean + Private_Dirty, KiB): unlike PSS, it does
 * not drop when another process maps the same libraries. */
export function ussOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return [...text.matchAll(/^Private_(?:Clean|Dirty):\s+(\d+) kB/gm)].reduce((a, m) => a + Number(m[1]), 0);
  } catch {
    return 0;
  }
}

function rollupField(pid, field) {
  try {
    const m = new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

/** Anonymous memory the process maps (KiB): its heaps, where a page's memory lives. */
export const anonOf = (pid) => rollupField(pid, "Anonymous");

/** Memory freed with MADV_FREE that the kernel has not taken back yet (KiB): still counted above. */
export const lazyFreeOf = (pid) => rollupField(pid, "LazyFree");

export const commName = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
};

/** The tree's total PSS in KiB and one row per process (with its USS and anonymous memory). */
export function treePss(root) {
  const rows = descendants(root).map((pid) => ({ pid, name: commName(pid), pss: pssOf(pid), uss: ussOf(pid), anon: anonOf(pid), lazyFree: lazyFreeOf(pid) }));
  return { total: rows.reduce((a, r) => a + r.pss, 0), rows };
}

/** WebKit processes alive on the machine outside the given trees. */
export function otherWebKitProcesses(roots = []) {
  const ours = new Set(roots.flatMap((r) => descendants(r)));
  const out = [];
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d) || ours.has(Number(d))) continue;
    if (/^WebKit(Web|Network|GPU)Proce/.test(commName(d))) out.push(Number(d));
  }
  return out;
}

export const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
