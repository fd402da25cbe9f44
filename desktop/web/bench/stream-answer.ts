// A long, deterministic Markdown answer of the kind the model writes: prose,
// tight and loose lists, tables and fenced code in several languages.
const languages = ["ts", "python", "rust", "bash", "json", "go"];

function section(i: number): string {
  const lang = languages[i % languages.length];
  return [
    `## Step ${i + 1}: module ${i}`,
    "",
    `The module number ${i} reads its input, **checks** every field and writes a _summary_ with \`code\` and a [link](https://example.com/${i}). ` +
      "It keeps the previous state so a failed write can be retried without losing data.",
    "",
    "- first point of the list",
    "- second point, a little longer than the first",
    "  - a nested point",
    "- third point",
    "",
    "| name | value | note |",
    "|---|---:|---|",
    `| alpha | ${i} | first |`,
    `| beta | ${i * 2} | second |`,
    "",
    "```" + lang,
    `function step${i}(input) {`,
    `  const total = input.reduce((sum, item) => sum + item.value * ${i}, 0);`,
    '  return { total, label: "step ' + i + '" };',
    "}",
    "```",
    "",
    "1. prepare",
    "",
    "2. run",
    "",
    "",
  ].join("\n");
}

export function streamAnswer(bytes = 100_000): string {
  let text = "";
  for (let i = 0; text.length < bytes; i += 1) text += section(i);
  return text.slice(0, bytes);
}

/** The answer cut into `count` chunks of near-equal length. */
export function chunkEnds(length: number, count: number): number[] {
  return Array.from({ length: count }, (_, i) => Math.round(((i + 1) * length) / count));
}
