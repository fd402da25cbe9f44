// Which shell commands wait for the user in the "auto" permission mode.
//
// The base pattern is kept whole and still decides first. Beyond it a command
// is read into its simple commands (shell-words.ts) and judged by what each
// one can do, whatever launcher stands in front:
// - a program word that is not a plain word (quotes, escapes, expansions,
//   globs) hides what runs, so it waits;
// - inline code for an interpreter or a shell, and anything piped into one,
//   waits;
// - deleting, overwriting, rewriting git history, touching disks and system
//   state waits;
// - talking to the network and installing packages waits.
// A command the reader cannot follow waits too. Everything else, such as
// reading files, listing, searching, building and testing in the workspace,
// runs at once.
import { readShell, type Dialect, type SimpleCommand, type Word } from "./shell-words";
import { programRule, type Outcome } from "./risky-programs";

export const riskyCommandPattern =
  /(\brm\b|\bdel\b|\berase\b|\brmdir\b|\bformat\b|diskpart|shutdown|restart-computer|reg\s+delete|remove-item|clear-disk|git\s+reset\s+--hard|git\s+clean|stop-process|taskkill|takeown|icacls|curl|wget|invoke-webrequest|start-process|set-executionpolicy|schtasks)/i;

export interface CommandAssessment {
  waits: boolean;
  /** Why it waits, for the tests; "" when it runs. */
  reason: string;
  /** Work done, which stays proportional to the command's length. */
  steps: number;
}

// A cmd /c body is read again; bodies nest at most this deep.
const maxBodyDepth = 4;

// Variables that change which program runs or what it loads.
const riskyVariable =
  /^(?:PATH|PATHEXT|COMSPEC|LD_\w+|DYLD_\w+|BASH_ENV|ENV|IFS|PS4|PROMPT_COMMAND|SHELLOPTS|BASHOPTS|NODE_OPTIONS|NODE_PATH|PYTHONSTARTUP|PYTHONPATH|PYTHONHOME|PERL5OPT|PERL5LIB|RUBYOPT|RUBYLIB|GIT_\w+|PAGER|EDITOR|VISUAL|BROWSER|npm_config_\w+|PSModulePath)$/i;

const assignmentForm = /^([A-Za-z_]\w*)(?:\[[^\]]*\])?\+?=/;

// Shell words that only shape the flow; the program follows them.
const flowWords: ReadonlySet<string> = new Set(["if", "then", "else", "elif", "fi", "while", "until", "do", "done", "!", "{", "}", "esac"]);

const nullTargets: ReadonlySet<string> = new Set(["/dev/null", "nul", "$null", "/dev/stdout", "/dev/stderr"]);

function assignmentName(word: Word): string | null {
  if (word.raw.startsWith("'") || word.raw.startsWith('"')) return null;
  const m = assignmentForm.exec(word.raw);
  return m ? m[1] : null;
}

function redirectOutcome(cmd: SimpleCommand): Outcome {
  for (const r of cmd.redirects) {
    const target = r.target;
    if (target === null) return "waits: redirection without a target";
    const value = target.value.toLowerCase();
    if (value.includes("/dev/tcp/") || value.includes("/dev/udp/")) return "waits: network redirection";
    if (r.op === "<" || r.op === "<<<" || r.op === "<<") continue;
    if ((r.op === ">&" || r.op === "<&") && /^(?:\d+|-)$/.test(target.raw)) continue;
    if (target.dynamic) return "waits: redirection into a computed name";
    if (!nullTargets.has(value)) return "waits: writes a file";
  }
  return "runs";
}

// Where the command of a cmd.exe `if` begins: after [/i] [not] and the
// condition (exist X, defined X, errorlevel N, A==B, A == B, A EQU B); null
// when the condition is not one cmd knows, which cmd refuses to run.
function cmdIfCommand(words: readonly Word[], at: number): number | null {
  let i = at + 1;
  while (i < words.length && /^(?:\/i|not)$/i.test(words[i].value)) i++;
  const w = words[i]?.raw.toLowerCase();
  if (w === undefined) return null;
  if (/^(?:exist|defined|errorlevel|cmdextversion)$/.test(w)) return i + 2;
  // As written, so that "a"=="" is one word, not a word ending in ==.
  if (w.includes("==")) return w.endsWith("==") ? i + 2 : i + 1;
  const op = words[i + 1]?.value.toLowerCase();
  if (op !== undefined && /^(?:==|equ|neq|lss|leq|gtr|geq)$/.test(op)) return i + 3;
  return null;
}

function judgeCommand(cmd: SimpleCommand, dialect: Dialect, depth: number, count: (n: number) => void): Outcome {
  const redirect = redirectOutcome(cmd);
  if (redirect !== "runs") return redirect;
  const words = cmd.words;
  let at = 0;
  if (dialect === "cmd") {
    const first = words[0]?.value.replace(/^[@(]+/, "").toLowerCase();
    if (first === "if") {
      const next = cmdIfCommand(words, 0);
      if (next === null || next >= words.length) return "runs";
      at = next;
    } else if (first === "for") {
      // for … in (set) do command
      const doAt = words.findIndex((w, k) => k > 0 && w.value.toLowerCase() === "do");
      if (doAt < 0 || doAt + 1 >= words.length) return "runs";
      at = doAt + 1;
    }
    const stdinCode = cmd.pipedInto || cmd.redirects.some((r) => r.op === "<<<" || r.op === "<<");
    return programRule({ words, at, stdinCode, dialect, depth, count, judgeBody });
  }
  for (; at < words.length; at++) {
    count(1);
    const word = words[at];
    const name = assignmentName(word);
    if (name !== null) {
      if (riskyVariable.test(name)) return `waits: sets ${name}`;
      continue;
    }
    if (flowWords.has(word.raw)) continue;
    break;
  }
  if (at >= words.length) return "runs";
  const first = words[at].raw;
  // The words of a loop header are data; what they run was read on its own.
  if (first === "for" || first === "select") return "runs";
  if (first === "case" || first === "function" || first === "coproc") return "waits: not followed";
  const stdinCode = cmd.pipedInto || cmd.redirects.some((r) => r.op === "<<<" || r.op === "<<");
  return programRule({ words, at, stdinCode, dialect, depth, count, judgeBody });
}

// A command line is read as /bin/sh reads it and as cmd.exe reads it (the
// host runs one or the other), and it runs at once only when both readings
// agree that it may. A body given to another shell (cmd /c, env -S) is judged
// the same way again.
function judgeBody(body: string, depth: number, count: (n: number) => void): Outcome {
  if (depth >= maxBodyDepth) return "waits: nested too deep";
  for (const dialect of ["sh", "cmd"] as const) {
    const reading = readShell(body, dialect);
    count(reading.steps);
    if (!reading.confident) return `waits: not followed as ${dialect} reads it`;
    for (const cmd of reading.commands) {
      const outcome = judgeCommand(cmd, dialect, depth + 1, count);
      if (outcome !== "runs") return outcome;
    }
  }
  return "runs";
}

export function assessCommand(command: string): CommandAssessment {
  let steps = 0;
  const count = (n: number) => {
    steps += n;
  };
  if (riskyCommandPattern.test(command)) return { waits: true, reason: "pattern", steps: command.length };
  const outcome = judgeBody(command, 0, count);
  return { waits: outcome !== "runs", reason: outcome === "runs" ? "" : outcome, steps };
}

export function isRiskyCommand(command: string): boolean {
  return assessCommand(command).waits;
}
