// How one piece of Markdown becomes the tree its elements are made from: GitHub-flavoured
// syntax, raw HTML kept as text, addresses as written (the element rules judge them). The
// steps are react-markdown's with its options fixed, through one processor frozen once:
// react-markdown builds and freezes a new one (its plugins' setup included) for every block
// it renders, which an answer of a thousand blocks pays a thousand times. Runs in the
// formatting worker; nothing here touches the page.
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { unified } from "unified";
import { visit } from "unist-util-visit";
import { VFile } from "vfile";
import { urlAttributes } from "html-url-attributes";
import type { Root as HastRoot, Element as HastElement } from "hast";

/** Addresses reach the link and image rules exactly as written. */
export const keepAddress = (url: string) => url;

const processor = unified().use(remarkParse).use(remarkGfm).use(remarkRehype, { allowDangerousHtml: true }).freeze();

/** What a code block counts for in an answer's element bound: the page draws it as about this many. */
const codeBlockElements = 10;

// Raw HTML stays text; every address attribute goes through `keepAddress`.
function asWritten(tree: HastRoot): number {
  let elements = 0;
  visit(tree, (node, index, parent) => {
    // Positions are of no use to the page, and would double what crosses to it.
    delete node.position;
    if (node.type === "raw" && parent && typeof index === "number") {
      parent.children[index] = { type: "text", value: node.value };
      return index;
    }
    if (node.type === "element") {
      // A code block becomes a head with its language and copy button, and highlighted code.
      elements += (node as HastElement).tagName === "pre" ? codeBlockElements : 1;
      const element = node as HastElement;
      for (const key in urlAttributes) {
        if (!Object.hasOwn(urlAttributes, key) || !Object.hasOwn(element.properties, key)) continue;
        const test = urlAttributes[key];
        if (test === null || test.includes(element.tagName)) element.properties[key] = keepAddress(String(element.properties[key] || ""));
      }
    }
    return undefined;
  });
  return elements;
}

export interface MarkdownTree {
  tree: HastRoot;
  /** How many elements the page draws for the tree (a code block counts as many). */
  elements: number;
}

/** The tree of one self-contained piece of Markdown (a whole answer, or one top-level block of it). */
export function markdownTreeCounted(source: string): MarkdownTree {
  const file = new VFile(source);
  const tree = processor.runSync(processor.parse(file), file) as HastRoot;
  const elements = asWritten(tree);
  return { tree, elements };
}

export function markdownTree(source: string): HastRoot {
  return markdownTreeCounted(source).tree;
}
