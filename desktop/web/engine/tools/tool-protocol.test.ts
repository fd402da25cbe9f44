import { describe, expect, test } from "vitest";
import { parseToolCall } from "./tool-protocol";

const fence = "```";

describe("parseToolCall", () => {
  test.each([
    ["a tool fence", fence + 'tool\n{"tool":"fs_read","args":{"path":"a.ts"}}\n' + fence, { tool: "fs_read", args: { path: "a.ts" } }],
    ["a json fence in capitals", "Sure.\n" + fence + 'JSON\n{"tool":"windows"}\n' + fence, { tool: "windows", args: {} }],
    ["no fence, text around", 'Let me look. {"tool":"fs_list","args":{"path":"."}} ok', { tool: "fs_list", args: { path: "." } }],
    ["blanks around the name", '{"tool":"  shell ","args":{"command":"dir"}}', { tool: "shell", args: { command: "dir" } }],
    ["args an array", '{"tool":"shell","args":[1]}', { tool: "shell", args: {} }],
    ["args null", '{"tool":"shell","args":null}', { tool: "shell", args: {} }],
    ["trailing commas in args and call", '{"tool":"fs_read","args":{"path":"a",},}', { tool: "fs_read", args: { path: "a" } }],
    ["trailing comma before ]", '{"tool":"x","args":{"list":[1,2,\n ]}}', { tool: "x", args: { list: [1, 2] } }],
    // A code fence inside a value cuts the fenced candidate; the whole reply still parses.
    [
      "backticks inside a value",
      fence + 'tool\n{"tool":"fs_write","args":{"path":"a.md","content":"' + fence + 'js\\nx\\n' + fence + '"}}\n' + fence,
      { tool: "fs_write", args: { path: "a.md", content: fence + "js\nx\n" + fence } },
    ],
  ])("accepts %s", (_name, reply, call) => {
    expect(parseToolCall(reply)).toEqual(call);
  });

  test.each([
    ["plain prose", "Here is the answer."],
    ["empty", ""],
    ["blank tool", '{"tool":"  ","args":{}}'],
    ["numeric tool", '{"tool":7}'],
    ["malformed JSON", '{"tool":"fs_read","args":{"path":}'],
    ["brace order reversed", '} {"tool" '],
    // Two calls: the span from the first { to the last } is not one JSON value.
    ["two calls", '{"tool":"fs_read","args":{"path":"a"}} then {"tool":"fs_read","args":{"path":"b"}}'],
    ["code fence first, broken span", fence + "js\nfunction f() { return 1; }\n" + fence + '\n{"tool":"windows"}'],
  ])("finds no call in %s", (_name, reply) => {
    expect(parseToolCall(reply)).toBeUndefined();
  });

  test.each([
    ['{"tool":"shell","args":{"command":"echo x, }"}}', "echo x, }"],
    ['{"tool":"shell","args":{"command":"echo [x, ]",},}', "echo [x, ]"],
    ['{"tool":"shell","args":{"command":"echo \\"a, }\\"",}}', 'echo "a, }"'],
  ])("leaves commas inside strings alone: %s", (reply, command) => {
    expect(parseToolCall(reply)).toEqual({ tool: "shell", args: { command } });
  });
});

