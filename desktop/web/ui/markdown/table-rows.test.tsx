// The rows a growing table keeps for its next chunk: only the table being drawn keeps them.
import { isValidElement, type ReactElement, type ReactNode } from "react";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";
import { renderTableRows } from "./table-rows";

setFlagsFromString("--expose-gc");
const collectGarbage = runInNewContext("gc") as () => void;

const head = "| a | b |\n|---|---|\n";

/** The body rows' elements in a render of `renderTableRows`. */
function bodyRows(node: ReactNode): ReactElement[] {
  const found: ReactElement[] = [];
  const visit = (n: ReactNode) => {
    if (Array.isArray(n)) n.forEach(visit);
    else if (isValidElement<{ children?: ReactNode }>(n)) {
      if (n.type === "tbody") for (const wrap of [n.props.children].flat()) found.push((wrap as ReactElement<{ children: ReactElement }>).props.children);
      else visit(n.props.children);
    }
  };
  visit(node);
  return found;
}

describe("the rows kept for a growing table", () => {
  it.each([
    ["a table of the same columns", head + "| 3 | three |\n| 4 |"],
    ["a table of other columns", "| x | y | z |\n|---|---|---|\n| 5 | 6 | 7 |\n"],
  ])("of a table that has gone are let go once %s is drawn", async (_, next) => {
    const rows = (() => bodyRows(renderTableRows(head + "| 1 | one |\n| 2 | two |\n\nAfter.\n")).map((row) => new WeakRef(row)))();
    expect(rows).toHaveLength(2);
    renderTableRows(next);
    // A weak reference holds its target until the task that made it has ended.
    await new Promise((resolve) => setImmediate(resolve));
    collectGarbage();
    expect(rows.filter((row) => row.deref() !== undefined)).toHaveLength(0);
  });

  it("are reused by the same table as it grows", () => {
    const [first] = bodyRows(renderTableRows(head + "| 1 | one |\n| 2"));
    const grown = bodyRows(renderTableRows(head + "| 1 | one |\n| 2 | two |\n"));
    expect(grown).toHaveLength(2);
    expect(grown[0]).toBe(first);
  });

  it("stay with the growing table while a finished table that did not grow is drawn", () => {
    const [first] = bodyRows(renderTableRows(head + "| 1 | one |\n| 2"));
    // A stored answer's table of the same columns, drawn as a finished block meanwhile.
    expect(renderTableRows(head + "| 7 | seven |\n| 8 | eight |\n", true)).toBeNull();
    expect(bodyRows(renderTableRows(head + "| 1 | one |\n| 2 | two |\n"))[0]).toBe(first);
  });
});
