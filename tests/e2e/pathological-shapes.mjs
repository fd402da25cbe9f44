// Answers of shapes that make a Markdown parser or the page work hard: small, ordinary-looking
// texts and huge ones, and seeded random mixes of them. Shared by the end-to-end test of the
// window's responsiveness and the bench that prints its figures.

/** A small seeded random generator, so a failing case can be replayed. */
export function seededRandom(seed) {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
}

const repeatTo = (size, piece) => {
  let text = "";
  for (let i = 0; text.length < size; i += 1) text += piece(i);
  return text;
};

const table = (rows, columns, cell = (r, c) => `*${r}.${c}*`) => {
  const row = (f) => "|" + Array.from({ length: columns }, (_, c) => ` ${f(c)} |`).join("") + "\n";
  let text = row((c) => `h${c}`) + row(() => "---");
  for (let r = 0; r < rows; r += 1) text += row((c) => cell(r, c));
  return text;
};

/** A random mix: deeply nested and interleaved containers, runs of delimiters and brackets,
 * many short blocks, tables, long lines. */
export function randomMix(seed, size) {
  const random = seededRandom(seed);
  const pick = (items) => items[Math.floor(random() * items.length)];
  const count = (most) => 1 + Math.floor(random() * most);
  const pieces = [
    () => pick(["*", "_", "**", "~", "`", "[", "]", "![", "(", ")", "<", "\\"]).repeat(count(400)),
    () => pick(["> ", ">", "- ", "* ", "1. ", "  ", "> - ", "- > ", "1. > - "]).repeat(count(60)) + "x\n",
    () => pick(["*a_ ", "_a* ", "[a](", "`a ", "**a ", "<a ", "a\\", "~~a ", "[a]: ", "[^a]"]).repeat(count(300)),
    () => table(count(40), count(20)),
    () => repeatTo(count(3000), (i) => pick(["line\n", "- a\n", "> q\n", "# h\n", "1) b\n", "```\n", "~~~\n", "    c\n"])),
    () => "w".repeat(count(40_000)),
    () => pick(["\n", "\n\n", " ", "a", "```\n", "| a |\n"]),
  ];
  let text = "";
  while (text.length < size) text += pick(pieces)();
  return text;
}

/** The shapes, each a name and a maker. */
export const shapes = [
  ["list, quote and line alternating, 14 KB", () => "line\n- a\n> q\n".repeat(1100)],
  ["list, quote and line alternating, 87 KB", () => "line\n- a\n> q\n".repeat(6700)],
  ["10,000 headings with a line each", () => repeatTo(278_000, (i) => `## Heading ${i}\nA line of text under heading ${i}.\n`)],
  ["20,000 code fences", () => repeatTo(220_000, (i) => (i % 2 ? "~~~~\n" : "```\n") + "x".repeat(i % 7) + "\n")],
  ["3 x 60 table repeated", () => repeatTo(1_200_000, () => table(60, 3, (r, c) => `cell ${r}.${c}`) + "\n")],
  ["100,000 list items", () => repeatTo(700_000, (i) => `- item ${i}\n`)],
  ["table 300 x 300", () => table(300, 300)],
  ["deeply nested markers", () => "- ".repeat(5000) + "a\n" + ">".repeat(20000) + " a\n"],
  ["delimiter and bracket runs", () => "*a_ ".repeat(30000) + "\n" + "[".repeat(30000) + "a\n" + "![a](".repeat(20000)],
  ["random mix 1", () => randomMix(1, 200_000)],
  ["random mix 2", () => randomMix(2, 200_000)],
  ["random mix 3", () => randomMix(3, 60_000)],
];

/** Ten ordinary answers: prose, lists, tables, code, quotes, of various lengths. */
export function ordinaryAnswers() {
  const section = (i) =>
    `## Step ${i}\n\nThe module **${i}** reads its input, _checks_ every field and writes \`code\` and a [link](https://example.com/${i}).\n\n` +
    `- first point\n- second point\n  - nested\n\n> A note on step ${i}: keep it *short*.\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n` +
    "```js\nconst v" + i + " = " + i + ";\nfunction f" + i + "(x) {\n  return x * " + i + ";\n}\n```\n\n1. one\n2. two\n\n";
  const sizes = [300, 1200, 2500, 5000, 8000, 12_000, 20_000, 30_000, 45_000, 60_000];
  return sizes.map((size) => repeatTo(size, section).slice(0, size));
}

/** Chunks as the service sends them: pieces of up to `size` characters. */
export const chunksOf = (text, size = 4000) => text.match(new RegExp(`[\\s\\S]{1,${size}}`, "g")) ?? [];
