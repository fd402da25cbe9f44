// How one answer's Markdown becomes elements: GitHub-flavoured syntax, raw
// HTML as text, links only to web addresses, images only from web addresses or
// inline image data (a web image only after a click), code blocks through `CodeBlock`, tables in a scroller.
// The tree comes from `markdownTree` (run in the formatting worker); this turns it into elements.
import type { Components, ExtraProps } from "react-markdown";
import { toJsxRuntime } from "hast-util-to-jsx-runtime";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import { memo, type ComponentPropsWithoutRef, type ReactElement } from "react";
import type { Root as HastRoot } from "hast";
import { keepAddress, markdownTree } from "./markdown-tree";
import { CodeBlock } from "./CodeBlock";
import { RemoteImage } from "./remote-image";

type HastNode = { type: string; value?: string; tagName?: string; properties?: Record<string, unknown>; children?: HastNode[] };

const webAddress = /^https?:\/\//i;

export function linkTarget(href: unknown): string | undefined {
  return typeof href === "string" && webAddress.test(href) ? href : undefined;
}

export function imageAllowed(src: unknown): src is string {
  return (
    typeof src === "string" &&
    src !== "" &&
    (src.startsWith("http://") || src.startsWith("https://") || src.startsWith("data:image/"))
  );
}

function textOf(node: HastNode): string {
  if (node.type === "text") return node.value ?? "";
  return (node.children ?? []).map(textOf).join("");
}

function classText(value: unknown): string {
  return Array.isArray(value) ? value.join(" ") : typeof value === "string" ? value : "";
}

function Pre({ node, children, ...rest }: ComponentPropsWithoutRef<"pre"> & ExtraProps) {
  const first = (node as HastNode | undefined)?.children?.[0];
  if (!first || first.type !== "element") return <pre {...rest}>{children}</pre>;
  const match = /language-([\w-]+)/.exec(classText(first.properties?.className));
  const code = textOf(first).replace(/\n$/, "");
  return <CodeBlock code={code} language={match ? match[1] : ""} />;
}

function InlineCode({ node: _node, className, children }: ComponentPropsWithoutRef<"code"> & ExtraProps) {
  return <code className={className}>{children}</code>;
}

function Link({ node: _node, href, children, ...rest }: ComponentPropsWithoutRef<"a"> & ExtraProps) {
  return (
    <a {...rest} href={linkTarget(href)} target="_blank" rel="noreferrer noopener">
      {children}
    </a>
  );
}

function Image({ node: _node, src, alt }: ComponentPropsWithoutRef<"img"> & ExtraProps) {
  if (!imageAllowed(src)) return null;
  if (!src.startsWith("data:image/")) return <RemoteImage src={src} alt={alt ?? ""} />;
  return <img src={src} alt={alt ?? ""} loading="lazy" referrerPolicy="no-referrer" />;
}

function Table({ node: _node, children, ...rest }: ComponentPropsWithoutRef<"table"> & ExtraProps) {
  return (
    <div className="table-wrap">
      <table {...rest}>{children}</table>
    </div>
  );
}

/** Counters the streaming contract tests read: table rows whose elements were built. */
export const rowStats = { rendered: 0 };

// A growing table's tree is made anew at every chunk; a row whose tree is the same as before
// keeps its elements, so a chunk builds only the rows it touched.
const sameRow = (a: ExtraProps, b: ExtraProps) => a.node === b.node || JSON.stringify(a.node) === JSON.stringify(b.node);
const Row = memo(function Row({ node: _node, children, ...rest }: ComponentPropsWithoutRef<"tr"> & ExtraProps) {
  rowStats.rendered += 1;
  return <tr {...rest}>{children}</tr>;
}, sameRow);

export const markdownElements: Components = { pre: Pre, code: InlineCode, a: Link, img: Image, table: Table, tr: Row };
export { keepAddress };

/**
 * One self-contained piece of Markdown (a whole answer, or one top-level block of it);
 * `components` replaces the element map (the table renderer takes single rows so).
 */
export function renderMarkdown(source: string, components: Components = markdownElements): ReactElement {
  return treeElements(markdownTree(source), components);
}

/** The elements of a tree `markdownTree` made (in the formatting worker, or here). */
export function treeElements(tree: HastRoot, components: Components = markdownElements): ReactElement {
  return toJsxRuntime(tree, { Fragment, components, ignoreInvalidStyle: true, jsx, jsxs, passKeys: true, passNode: true });
}
