// Checks of the small programs that sed and awk take as their first word.
// Each reads its script once, left to right, and accepts only forms that
// print: a script that could write a file, read one in by name or run a
// command is refused, and so is anything the reader does not know.

const digit = (c: string | undefined) => c !== undefined && c >= "0" && c <= "9";
const letter = (c: string | undefined) => c !== undefined && /[A-Za-z0-9_]/.test(c);

/** True when a sed script only selects, substitutes and prints. */
export function sedScriptPrints(script: string): boolean {
  // A script that starts with a quotation mark (what cmd.exe leaves of a
  // single-quoted script) is refused by sed before anything runs.
  if (script.startsWith("'")) return true;
  const n = script.length;
  let i = 0;
  const skip = (chars: string) => {
    while (i < n && chars.includes(script[i])) i++;
  };
  // A /regex/ starting at i; only the slash is accepted as the delimiter.
  const regex = (): boolean => {
    if (script[i] !== "/") return false;
    i++;
    while (i < n && script[i] !== "/") {
      if (script[i] === "\n") return false;
      i += script[i] === "\\" ? 2 : 1;
    }
    if (i >= n) return false;
    i++;
    return true;
  };
  const address = (): boolean => {
    if (digit(script[i])) {
      while (digit(script[i])) i++;
      if (script[i] === "~") {
        i++;
        while (digit(script[i])) i++;
      }
      return true;
    }
    if (script[i] === "$") {
      i++;
      return true;
    }
    if (script[i] === "/") {
      if (!regex()) return false;
      while (script[i] === "I" || script[i] === "M") i++;
      return true;
    }
    return true; // no address
  };
  while (i < n) {
    skip(" \t\n;");
    if (i >= n) break;
    if (!address()) return false;
    if (script[i] === ",") {
      i++;
      if (script[i] === "+" || script[i] === "~") {
        i++;
        if (!digit(script[i])) return false;
        while (digit(script[i])) i++;
      } else if (!address()) return false;
    }
    skip(" \t");
    if (script[i] === "!") {
      i++;
      skip(" \t");
    }
    const c = script[i];
    i++;
    if (c === undefined) return false;
    if ("pdDqQ=lnNPgGhHxzF{}".includes(c)) {
      if (c === "q" || c === "Q" || c === "l") {
        skip(" \t");
        while (digit(script[i])) i++;
      }
    } else if (c === "b" || c === "t" || c === "T" || c === ":") {
      skip(" \t");
      while (letter(script[i])) i++;
    } else if (c === "s" || c === "y") {
      if (script[i] !== "/") return false;
      // pattern and replacement
      if (!regex()) return false;
      while (i < n && script[i] !== "/") {
        if (script[i] === "\n") return false;
        i += script[i] === "\\" ? 2 : 1;
      }
      if (i >= n) return false;
      i++;
      if (c === "s") while (i < n && /[gpiImM0-9]/.test(script[i])) i++;
    } else return false;
    // What may follow one command: its end.
    if (i < n && !" \t\n;}".includes(script[i])) return false;
  }
  return true;
}

// Pieces of an awk program that run commands, write or read files by name,
// or load code. A program holding any of them is refused (comparisons with >
// are refused too: telling them from output redirections needs a full parser).
const awkRefused = ["system", "getline", "|", ">", "@", "close", "fflush"];

/** True when an awk program only reads its input and prints to standard output. */
export function awkProgramPrints(program: string): boolean {
  return awkRefused.every((piece) => !program.includes(piece));
}
