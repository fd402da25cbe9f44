// A small reader of shell command lines, enough to tell which programs a
// command runs and with what words. It reads in two dialects: the POSIX shell
// (/bin/sh -c) and cmd.exe (/c), where only double quotes quote, ^ escapes,
// %NAME% expands, and ' \ $ ` # ; mean nothing special. It understands quotes, escapes, $'…',
// variables, command and process substitution, globs, the separators ; & &&
// || | and newline, subshells, grouping and redirections. Whatever it cannot
// follow (a here-document, a case block, a function definition, an open
// quote) makes the reading not confident, and the caller treats it as unknown.
//
// One pass over the text: every character is visited once, and substitutions
// are read in place by the same pass, so any input is answered in linear time.

export interface Word {
  /** The word as written. */
  raw: string;
  /** The word after quote and escape removal; expansions are kept as written. */
  value: string;
  /** Quotes or escapes were used inside it. */
  quoted: boolean;
  /** It holds an expansion: $name, ${…}, $(…), `…`, $'…' or a process substitution. */
  dynamic: boolean;
  /** It holds an unquoted glob or brace character: * ? [ ] { }. */
  glob: boolean;
}

export interface Redirect {
  /** The operator without its number: >, >>, >|, <, <>, <<<, >&, <&, &>, &>>. */
  op: string;
  target: Word | null;
}

export interface SimpleCommand {
  /** Every word in order, leading assignments included. */
  words: Word[];
  /** How many of the words are not ones that may stand before a bracket; kept
   * as the words arrive so that a bracket never scans the words again. */
  plainWords: number;
  redirects: Redirect[];
  /** Its standard input comes from a pipe. */
  pipedInto: boolean;
}

export interface ShellReading {
  /** Every simple command, those inside substitutions and subshells included. */
  commands: SimpleCommand[];
  /** False when the reader met something it does not follow. */
  confident: boolean;
  /** A command was sent to the background with a lone & (POSIX reading only). */
  background: boolean;
  /** Characters visited; stays proportional to the length of the text. */
  steps: number;
}

const blank = (c: string) => c === " " || c === "\t" || c === "\r";
const operatorChar = (c: string) => c === ";" || c === "&" || c === "|" || c === "(" || c === ")" || c === "<" || c === ">" || c === "\n";
// Words that may stand before a subshell's opening bracket.
const groupingWords: ReadonlySet<string> = new Set(["if", "then", "else", "elif", "while", "until", "do", "!", "{", "time"]);
const globChar = (c: string) => c === "*" || c === "?" || c === "[" || c === "]" || c === "{" || c === "}";

// %NAME% as cmd expands it: a name without blanks between two percent signs.
const cmdVariable = /%[^%\s]+%/;

// Substitutions nest at most this deep before the reading gives up.
const maxDepth = 24;

export type Dialect = "sh" | "cmd";

export function readShell(text: string, dialect: Dialect = "sh"): ShellReading {
  const sh = dialect === "sh";
  let i = 0;
  let steps = 0;
  let confident = true;
  let background = false;
  const commands: SimpleCommand[] = [];
  const n = text.length;

  const fail = () => {
    confident = false;
  };

  // Reads a list of commands up to the closing character (")" or "`"), or to the end.
  function readList(close: string, depth: number, pipedStart = false): void {
    if (depth > maxDepth) {
      fail();
      i = n;
      return;
    }
    let current: SimpleCommand = { words: [], plainWords: 0, redirects: [], pipedInto: pipedStart };
    const finish = (pipedNext: boolean) => {
      if (current.words.length > 0 || current.redirects.length > 0) commands.push(current);
      current = { words: [], plainWords: 0, redirects: [], pipedInto: pipedNext };
    };
    const push = (word: Word) => {
      current.words.push(word);
      if (!groupingWords.has(sh ? word.raw : word.raw.toLowerCase())) current.plainWords++;
    };
    while (i < n) {
      steps++;
      const c = text[i];
      if (close !== "" && c === close) {
        i++;
        finish(false);
        return;
      }
      if (blank(c) || (!sh && (c === ";" || c === ","))) {
        i++;
        continue;
      }
      if (c === (sh ? "\\" : "^") && text[i + 1] === "\n") {
        i += 2;
        continue;
      }
      if (sh && c === "#") {
        // A comment runs to the end of the line.
        while (i < n && text[i] !== "\n") {
          steps++;
          i++;
        }
        continue;
      }
      if (c === "\n" || (sh && c === ";")) {
        if (text[i + 1] === ";" && c === ";") fail(); // ;; belongs to a case block
        i++;
        finish(false);
        continue;
      }
      if (c === "|") {
        if (text[i + 1] === "|") {
          i += 2;
          finish(false);
        } else {
          i += text[i + 1] === "&" ? 2 : 1;
          finish(true);
        }
        continue;
      }
      if (c === "&") {
        if (text[i + 1] === ">") {
          const op = text[i + 2] === ">" ? "&>>" : "&>";
          i += op.length;
          current.redirects.push({ op, target: readTarget(depth, close) });
          continue;
        }
        if (text[i + 1] === "&") i += 2;
        else {
          if (sh) background = true;
          i++;
        }
        finish(false);
        continue;
      }
      if (c === "(" && !sh && current.plainWords > 0) {
        // In cmd a bracket inside a command is part of a word.
        push(readWord(depth, close));
        continue;
      }
      if (c === "(") {
        if (current.plainWords > 0) {
          // name() { … } defines a function; the reader does not follow it.
          fail();
        }
        i++;
        finish(false);
        readList(")", depth + 1);
        continue;
      }
      if (c === ")") {
        // A closing bracket without an opening one.
        fail();
        i++;
        finish(false);
        continue;
      }
      if ((c === "<" || c === ">") && text[i + 1] !== "(" && !(c === ">" && text[i + 1] === "=")) {
        readRedirect(current, depth, close);
        continue;
      }
      const word = readWord(depth, close);
      if (word.raw === "") {
        // Nothing the word reader takes: step over it rather than stall.
        fail();
        i++;
        continue;
      }
      // A number right before < or > names a file descriptor.
      if (/^\d+$/.test(word.raw) && (text[i] === "<" || text[i] === ">") && text[i + 1] !== "(") {
        readRedirect(current, depth, close);
        continue;
      }
      push(word);
    }
    if (close !== "") fail();
    finish(false);
  }

  function readRedirect(current: SimpleCommand, depth: number, close: string): void {
    let op = text[i];
    i++;
    const next = text[i];
    if (op === "<" && next === "<") {
      i++;
      if (text[i] === "<") {
        i++;
        op = "<<<";
      } else {
        // A here-document: its body follows on later lines.
        fail();
        op = "<<";
        if (text[i] === "-") i++;
      }
    } else if (op === ">" && (next === ">" || next === "|" || next === "&")) {
      i++;
      op += next;
    } else if (op === "<" && (next === ">" || next === "&")) {
      i++;
      op += next;
    }
    current.redirects.push({ op, target: readTarget(depth, close) });
  }

  function readTarget(depth: number, close: string): Word | null {
    while (i < n && blank(text[i])) {
      steps++;
      i++;
    }
    if (i >= n || (operatorChar(text[i]) && !((text[i] === "<" || text[i] === ">") && text[i + 1] === "("))) {
      fail();
      return null;
    }
    return readWord(depth, close);
  }

  // Reads one word; `close` is the backquote when the word lies inside `…`.
  function readWord(depth: number, close: string): Word {
    const start = i;
    let value = "";
    let quoted = false;
    let dynamic = false;
    let glob = false;
    while (i < n) {
      steps++;
      const c = text[i];
      if (blank(c) || (sh && close === "`" && c === "`")) break;
      if (!sh) {
        if (c === ";" || c === ",") break;
        if (c === "(" && i > start) {
          value += c;
          i++;
          continue;
        }
        if (c === ")" && close !== ")") {
          value += c;
          i++;
          continue;
        }
      }
      if (c === "<" || c === ">") {
        if (text[i + 1] === "(") {
          // Process substitution: its commands are read as commands; >(…) reads
          // what is written into it.
          dynamic = true;
          i += 2;
          readList(")", depth + 1, c === ">");
          continue;
        }
        // A comparison written as >= is text, not a redirection.
        if (c === ">" && text[i + 1] === "=") {
          value += c;
          i++;
          continue;
        }
        break;
      }
      if (operatorChar(c) && !(!sh && c === "(" && i === start)) break;
      if (!sh) {
        if (c === "^") {
          quoted = true;
          if (i + 1 < n && text[i + 1] !== "\n") value += text[i + 1];
          i += 2;
          continue;
        }
        if (c === '"') {
          quoted = true;
          const end = text.indexOf('"', i + 1);
          if (end < 0) {
            fail();
            value += text.slice(i + 1);
            steps += n - i;
            i = n;
            break;
          }
          const inside = text.slice(i + 1, end);
          if (cmdVariable.test(inside)) dynamic = true;
          value += inside;
          steps += end - i;
          i = end + 1;
          continue;
        }
        if (c === "*" || c === "?") glob = true;
        value += c;
        i++;
        continue;
      }
      if (c === "\\") {
        quoted = true;
        if (i + 1 >= n) {
          i++;
          break;
        }
        if (text[i + 1] !== "\n") value += text[i + 1];
        i += 2;
        continue;
      }
      if (c === "'") {
        quoted = true;
        const end = text.indexOf("'", i + 1);
        if (end < 0) {
          fail();
          value += text.slice(i + 1);
          steps += n - i;
          i = n;
          break;
        }
        value += text.slice(i + 1, end);
        steps += end - i;
        i = end + 1;
        continue;
      }
      if (c === '"') {
        quoted = true;
        i++;
        let closed = false;
        while (i < n) {
          steps++;
          const d = text[i];
          if (d === '"') {
            i++;
            closed = true;
            break;
          }
          if (d === "\\" && i + 1 < n) {
            value += text[i + 1];
            i += 2;
            continue;
          }
          if (d === "$" || d === "`") {
            const expansion = readExpansion(depth);
            if (expansion !== null) {
              dynamic = true;
              value += expansion;
              continue;
            }
          }
          value += d;
          i++;
        }
        if (!closed) fail();
        continue;
      }
      if (c === "$" || c === "`") {
        if (c === "$" && text[i + 1] === "'") {
          // ANSI-C quoting: escapes inside mean anything.
          quoted = true;
          dynamic = true;
          let j = i + 2;
          while (j < n && text[j] !== "'") {
            steps++;
            j += text[j] === "\\" ? 2 : 1;
          }
          if (j >= n) fail();
          value += text.slice(i, Math.min(j + 1, n));
          i = Math.min(j + 1, n);
          continue;
        }
        const expansion = readExpansion(depth);
        if (expansion !== null) {
          dynamic = true;
          value += expansion;
          continue;
        }
      }
      if (globChar(c)) glob = true;
      value += c;
      i++;
    }
    const raw = text.slice(start, i);
    if (!sh && cmdVariable.test(raw)) dynamic = true;
    return { raw, value, quoted, dynamic, glob };
  }

  // $name, ${…}, $(…), $((…)) and `…`; returns the text as written, or null for a lone $.
  function readExpansion(depth: number): string | null {
    const start = i;
    const c = text[i];
    if (c === "`") {
      i++;
      readList("`", depth + 1);
      return text.slice(start, i);
    }
    const next = text[i + 1];
    if (next === "(") {
      i += 2;
      readList(")", depth + 1);
      return text.slice(start, i);
    }
    if (next === "{") {
      let j = i + 2;
      let level = 1;
      while (j < n && level > 0) {
        steps++;
        if (text[j] === "{") level++;
        else if (text[j] === "}") level--;
        else if (text[j] === "$" && text[j + 1] === "(") {
          // A substitution inside a parameter expansion is too much to follow.
          fail();
        }
        j++;
      }
      if (level > 0) fail();
      i = j;
      return text.slice(start, i);
    }
    if (next !== undefined && /[\w@*#?$!-]/.test(next)) {
      let j = i + 1;
      if (/\w/.test(next)) {
        while (j < n && /\w/.test(text[j])) {
          steps++;
          j++;
        }
      } else j++;
      i = j;
      return text.slice(start, i);
    }
    return null;
  }

  readList("", 0);
  return { commands, confident, background, steps };
}
