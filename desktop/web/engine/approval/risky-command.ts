// Which shell commands wait for the user in the "auto" permission mode.
//
// The base pattern is kept whole and still decides first. Beyond it a command
// runs at once only when every part of it is recognized as safe: each simple
// command (after ; && || | and inside groups and subshells) names a program of
// the safe set (safe-programs.ts) with a plain word, and each of its options
// and operands is one that program's entry accepts. Anything the reader does
// not recognize asks: an unknown program or option, a path, quote or
// expansion in the program word, assignments, substitutions, here-documents,
// background jobs, output redirections other than /dev/null, and text the
// reader cannot follow. Where the host runs cmd.exe the command must be
// recognized under both the POSIX reading and the cmd.exe reading.
//
// Work is linear in the command's length: the reader visits each character a
// bounded number of times, the judge visits each word once and looks each
// option up in a map, and a command longer than `maxReadLength` is not read.
import { readShell, type Dialect, type SimpleCommand, type Word } from "./shell-words";
import { hostPlatform } from "../host";
import { safeProgram, workspacePath, type ProgramEntry, type OptionSpec } from "./safe-programs";

export const riskyCommandPattern =
  /(\brm\b|\bdel\b|\berase\b|\brmdir\b|\bformat\b|diskpart|shutdown|restart-computer|reg\s+delete|remove-item|clear-disk|git\s+reset\s+--hard|git\s+clean|stop-process|taskkill|takeown|icacls|curl|wget|invoke-webrequest|start-process|set-executionpolicy|schtasks)/i;

/** Longer commands ask at once, unread: 16 KiB of UTF-16 code units. */
export const maxReadLength = 16 * 1024;

export type AskReason = "pattern" | "tooLong" | "unrecognized";

export interface CommandAssessment {
  waits: boolean;
  /** Why it waits; null when it runs. */
  reason: AskReason | null;
  /** What was not recognized, for tests and diagnostics; "" when it runs. */
  detail: string;
  /** Work done: characters read plus words and option characters judged. */
  steps: number;
}

/** The readings a host applies: cmd.exe hosts (Windows) need both. */
export type HostShells = "posix" | "posix+cmd";

type Verdict = string | null; // null: recognized; otherwise what was not

const globLead = /^[*?[{]/;

// $NAME and ${NAME} are the only expansions an operand may hold: values of
// the host's environment, which a command cannot set without asking.
function onlyPlainVariables(raw: string, count: (n: number) => void): boolean {
  let single = false;
  let double = false;
  for (let i = 0; i < raw.length; i++) {
    count(1);
    const c = raw[i];
    if (single) {
      if (c === "'") single = false;
      continue;
    }
    if (c === "\\") {
      i++;
      continue;
    }
    if (c === "'" && !double) single = true;
    else if (c === '"') double = !double;
    else if (c === "`") return false;
    else if (c === "$") {
      const next = raw[i + 1];
      if (next === "{") {
        let j = i + 2;
        while (j < raw.length && /\w/.test(raw[j])) j++;
        if (raw[j] !== "}" || j === i + 2 || /\d/.test(raw[i + 2])) return false;
        count(j - i);
        i = j;
      } else if (next === undefined || !/[A-Za-z_]/.test(next)) return false;
    }
  }
  return true;
}

const cmdVariable = /%([A-Za-z_][A-Za-z0-9_]*)%/g;

function wordVerdict(word: Word, dialect: Dialect, count: (n: number) => void): Verdict {
  if (!word.dynamic) return null;
  if (dialect === "sh") return onlyPlainVariables(word.raw, count) ? null : `expansion ${word.raw}`;
  // cmd: only %NAME% forms, and no delayed !NAME!.
  count(word.raw.length);
  const rest = word.raw.replace(cmdVariable, "");
  return rest.includes("%") || rest.includes("!") ? `expansion ${word.raw}` : null;
}

interface Judge {
  dialect: Dialect;
  count: (n: number) => void;
}

/** Matches the option word at `i`; returns the index after it (and its value). */
function matchOption(entry: ProgramEntry, words: readonly Word[], i: number, j: Judge, seen: Set<string>): { next: number; spec: OptionSpec; value: string } | Verdict {
  const v = words[i].value;
  j.count(v.length);
  const take = (spec: OptionSpec, key: string, joined: string | null, optional: boolean) => {
    seen.add(key);
    if (spec.takes === "none") return joined === null ? { next: i + 1, spec, value: "" } : `value for ${key}`;
    let value = joined;
    let next = i + 1;
    if (value === null && !optional) {
      const w = words[i + 1];
      if (w === undefined) return `no value for ${key}`;
      const verdict = wordVerdict(w, j.dialect, j.count);
      if (verdict !== null) return verdict;
      if (spec.check && w.dynamic) return `expansion in ${key}`;
      value = w.value;
      next = i + 2;
    }
    if (value !== null && spec.check && !spec.check(value)) return `value of ${key}`;
    return { next, spec, value: value ?? "" };
  };
  // cmd.exe switches: /s, /a:value, any case.
  if (v.startsWith("/")) {
    const colon = v.indexOf(":");
    const key = (colon < 0 ? v : v.slice(0, colon)).toLowerCase();
    const spec = entry.options.get(key);
    if (!spec) return `switch ${v}`;
    return take(spec, key, colon < 0 ? null : v.slice(colon + 1), true);
  }
  if (v.startsWith("--") || entry.wholeOptions) {
    const eq = v.indexOf("=");
    const key = eq < 0 ? v : v.slice(0, eq);
    const spec = entry.options.get(key);
    if (!spec) return `option ${key}`;
    if (eq >= 0) return spec.takes === "none" ? `value for ${key}` : take(spec, key, v.slice(eq + 1), false);
    return take(spec, key, null, spec.takes === "optional");
  }
  // A short option as written (-vv, -rA, -12), else joined short flags.
  const whole = entry.options.get(v);
  if (whole && whole.takes === "none") {
    seen.add(v);
    return { next: i + 1, spec: whole, value: "" };
  }
  if (entry.numericCount && /^-\d+$/.test(v)) return { next: i + 1, spec: { takes: "none" }, value: "" };
  for (let k = 1; k < v.length; k++) {
    const key = "-" + v[k];
    const spec = entry.options.get(key);
    if (!spec) return `option ${key} in ${v}`;
    if (spec.takes !== "none") {
      const joined = k + 1 < v.length ? v.slice(k + 1) : null;
      return take(spec, key, joined, spec.takes === "optional");
    }
    seen.add(key);
  }
  return { next: i + 1, spec: { takes: "none" }, value: "" };
}

function isOptionWord(word: Word, entry: ProgramEntry, j: Judge): boolean {
  const v = word.value;
  if (v.length < 2) return false;
  if (v[0] === "-") return true;
  if (entry.wholeOptions && entry.options.has(v)) return true; // find's ! ( )
  // Under cmd.exe a word of one slash and a letter or two, or with a colon, is a switch.
  return j.dialect === "cmd" && v[0] === "/" && (v.length <= 3 || /^\/\w+:/.test(v));
}

/** Judges words[at..] as the arguments of `entry`. */
function matchEntry(entry: ProgramEntry, words: readonly Word[], at: number, j: Judge): Verdict {
  if (j.dialect === "cmd" && entry.cmd) entry = entry.cmd;
  const seen = new Set<string>();
  const before: Word[] = [];
  const after: Word[] = [];
  let dashes = false;
  let i = at;
  while (i < words.length) {
    j.count(1);
    const word = words[i];
    const verdict = wordVerdict(word, j.dialect, j.count);
    if (verdict !== null) return verdict;
    if (dashes) {
      after.push(word);
      i++;
      continue;
    }
    if (word.value === "--") {
      dashes = true;
      i++;
      continue;
    }
    if (isOptionWord(word, entry, j)) {
      if (word.dynamic) return `expansion in option ${word.raw}`;
      const m = matchOption(entry, words, i, j, seen);
      if (typeof m === "string") return m;
      if (m === null) return "option";
      if (m.spec.then) {
        const next = m.spec.then.get(m.value);
        if (!next) return `module ${m.value}`;
        return matchEntry(next, words, m.next, j);
      }
      i = m.next;
      continue;
    }
    if (before.length === 0 && (entry.sub || entry.runs)) {
      const name = word.quoted || word.dynamic || word.glob ? null : word.value;
      if (entry.sub) {
        const sub = name === null ? undefined : entry.sub.get(name);
        if (sub) return needsOne(entry, seen) ?? matchEntry(sub, words, i + 1, j);
        if (!entry.subOrOperand) return `subcommand ${word.raw}`;
      } else if (entry.runs) {
        if (name === null || (entry.runs.names && !entry.runs.names.has(name))) return `program ${word.raw}`;
        const target = safeProgram(name, j.dialect === "cmd");
        if (!target) return `program ${word.raw}`;
        if (entry.runs.harmlessOnly && !target.harmlessOptions) return `program ${name} given more words`;
        return needsOne(entry, seen) ?? matchEntry(target, words, i + 1, j);
      }
    }
    if (j.dialect === "sh" && word.glob && globLead.test(word.raw) && !entry.harmlessOptions) return `glob ${word.raw}`;
    before.push(word);
    i++;
  }
  if (entry.sub && entry.bare !== true && !entry.subOrOperand) return "no subcommand";
  const missing = needsOne(entry, seen);
  if (missing !== null) return missing;
  if (entry.operands && !entry.operands(before, after, seen)) return "operands";
  return null;
}

function needsOne(entry: ProgramEntry, seen: ReadonlySet<string>): Verdict {
  if (!entry.needsOne || entry.needsOne.some((o) => seen.has(o))) return null;
  return `needs ${entry.needsOne[0]}`;
}

const shProgramWord = /^[A-Za-z0-9_][A-Za-z0-9_.+-]*$/;
// cmd.exe ends a name at . / + = , ; and runs a builtin named by the part before.
const cmdProgramWord = /^[A-Za-z0-9_][A-Za-z0-9_-]*$/;

function redirectVerdict(cmd: SimpleCommand, dialect: Dialect): Verdict {
  for (const r of cmd.redirects) {
    const target = r.target;
    if (target === null) return "redirection without a target";
    if (target.dynamic || target.glob) return `redirection to ${target.raw}`;
    if ((r.op === ">&" || r.op === "<&") && /^\d$/.test(target.raw)) continue;
    const value = dialect === "cmd" ? target.value.toLowerCase() : target.value;
    if (value === "/dev/null" || (dialect === "cmd" && value === "nul")) continue;
    if (r.op === "<" && workspacePath(value) && !value.startsWith("-")) continue;
    return `redirection ${r.op} ${target.raw}`;
  }
  return null;
}

function commandVerdict(cmd: SimpleCommand, j: Judge): Verdict {
  const redirect = redirectVerdict(cmd, j.dialect);
  if (redirect !== null) return redirect;
  const words = cmd.words;
  let at = 0;
  // Grouping braces and negation shape the flow only.
  if (j.dialect === "sh") {
    while (at < words.length && (words[at].raw === "{" || words[at].raw === "!")) at++;
    if (at === words.length - 1 && words[at].raw === "}") return null;
  }
  if (at >= words.length) return null;
  const word = words[at];
  const plain = !word.quoted && !word.dynamic && !word.glob && (j.dialect === "cmd" ? cmdProgramWord : shProgramWord).test(word.raw);
  if (!plain) return `program word ${word.raw}`;
  const entry = safeProgram(word.value, j.dialect === "cmd");
  if (!entry) return `program ${word.value}`;
  // A trailing } closes a group opened on this line.
  const end = j.dialect === "sh" && words[words.length - 1].raw === "}" ? words.length - 1 : words.length;
  return matchEntry(entry, end === words.length ? words : words.slice(0, end), at + 1, j);
}

function readingVerdict(command: string, dialect: Dialect, count: (n: number) => void): Verdict {
  const reading = readShell(command, dialect);
  count(reading.steps);
  if (!reading.confident) return `not followed as ${dialect} reads it`;
  if (reading.background) return "background job";
  const j: Judge = { dialect, count };
  for (const cmd of reading.commands) {
    const verdict = commandVerdict(cmd, j);
    if (verdict !== null) return `${dialect}: ${verdict}`;
  }
  return null;
}

export function assessCommand(command: string, shells: HostShells = "posix+cmd"): CommandAssessment {
  if (command.length > maxReadLength) return { waits: true, reason: "tooLong", detail: "too long", steps: 0 };
  return judgeCommand(command, shells);
}

/** The decision without the length bound; for measuring work on long input. */
export function judgeCommand(command: string, shells: HostShells = "posix+cmd"): CommandAssessment {
  let steps = 0;
  const count = (n: number) => {
    steps += n;
  };
  if (riskyCommandPattern.test(command)) return { waits: true, reason: "pattern", detail: "pattern", steps: command.length };
  steps += command.length;
  const dialects: Dialect[] = shells === "posix" ? ["sh"] : ["sh", "cmd"];
  for (const dialect of dialects) {
    const verdict = readingVerdict(command, dialect, count);
    if (verdict !== null) return { waits: true, reason: "unrecognized", detail: verdict, steps };
  }
  return { waits: false, reason: null, detail: "", steps };
}

/** The readings of the host this interface runs in. */
export function hostShells(): HostShells {
  return hostPlatform() === "linux" ? "posix" : "posix+cmd";
}

export function isRiskyCommand(command: string): boolean {
  return assessCommand(command, hostShells()).waits;
}
