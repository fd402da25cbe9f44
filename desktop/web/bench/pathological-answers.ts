// Answers that a model could write, by mistake or after a prompt injection, which
// make a Markdown parser work superlinearly or nest deeply. The render tests and
// the pathological-answer bench share them.

const tableOf = (rows: number, columns: number) => {
  const row = (cell: (c: number) => string) => "|" + Array.from({ length: columns }, (_, c) => ` ${cell(c)} |`).join("") + "\n";
  let text = row((c) => `h${c}`) + row(() => "---");
  for (let r = 0; r < rows; r += 1) text += row((c) => `*${r}.${c}*`);
  return text;
};

/** A long ordinary answer: prose, lists, a table and code, repeated to `bytes`. */
export function ordinaryAnswer(bytes: number): string {
  const section = (i: number) =>
    `## Step ${i}\n\nThe module **${i}** reads its input, _checks_ every field and writes \`code\` and a [link](https://example.com/${i}).\n\n` +
    `- first point\n- second point\n  - nested\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n\`\`\`js\nconst v${i} = ${i};\n\`\`\`\n\n`;
  const parts: string[] = [];
  let length = 0;
  for (let i = 0; length < bytes; i += 1) {
    const part = section(i);
    parts.push(part);
    length += part.length;
  }
  return parts.join("").slice(0, bytes);
}

export const pathologicalAnswers: Record<string, () => string> = {
  "nested list markers": () => "- ".repeat(5000) + "a",
  "nested quote markers": () => ">".repeat(20000) + " a",
  "long emphasis runs": () => "*".repeat(20000) + "a" + "*".repeat(20000),
  "many unmatched delimiters": () => "*a_ ".repeat(30000),
  "open brackets": () => "[".repeat(30000) + "a",
  "brackets and bangs": () => "![a](".repeat(20000),
  "backtick runs": () => Array.from({ length: 3000 }, (_, i) => "`".repeat(1 + (i % 60)) + "a").join(" "),
  "nested indented lists": () => Array.from({ length: 800 }, (_, i) => "  ".repeat(i) + "- a").join("\n"),
  "table 300 x 300": () => tableOf(300, 300),
  "answer of 10 MB": () => ordinaryAnswer(10_000_000),
};

/** A small seeded random generator, so a failing case can be replayed. */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
}

/** A random answer built from repeated delimiters, deep nesting and long tables. */
export function randomPathological(random: () => number, size: number): string {
  const pick = <T,>(items: readonly T[]) => items[Math.floor(random() * items.length)];
  const pieces = [
    () => pick(["*", "_", "**", "~", "`", "[", "]", "![", "(", ")", "<", "\\"]).repeat(1 + Math.floor(random() * 400)),
    () => pick(["> ", ">", "- ", "* ", "1. ", "  ", "    ", "> - "]).repeat(1 + Math.floor(random() * 400)) + "x",
    () => pick(["*a_ ", "_a* ", "[a](", "`a ", "**a ", "<a ", "a\\", "~~a "]).repeat(1 + Math.floor(random() * 300)),
    () => tableOf(1 + Math.floor(random() * 40), 1 + Math.floor(random() * 40)),
    () => pick(["\n", "\n\n", " ", "a", "```\n", "| a |\n"]),
  ];
  let text = "";
  while (text.length < size) text += pick(pieces)();
  return text;
}
