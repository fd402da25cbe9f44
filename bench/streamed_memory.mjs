#!/usr/bin/env node
// Idle memory of the app (PSS of the host and its WebKit processes) at start and after a
// series of long streamed answers, on a private desktop against the stand-in service.
// Prints numbers only; it asserts nothing.
//   node bench/streamed_memory.mjs [--answers N] [--bytes N] [--idle-seconds N]
// CORVANE_BIN overrides the app binary (default build/corvane-studio in this checkout).
import { readFileSync, readdirSync } from "node:fs";
import { parseArgs } from "node:util";
import { startSignedIn } from "../tests/e2e/signed-in-app.mjs";
import { sleep } from "../tests/e2e/process-utils.mjs";

const { values: opts } = parseArgs({
  options: {
    answers: { type: "string", default: "20" },
    bytes: { type: "string", default: "60000" },
    "idle-seconds": { type: "string", default: "5" },
  },
});

function children() {
  const map = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!map.has(ppid)) map.set(ppid, []);
      map.get(ppid).push(Number(name));
    } catch {
      // gone already
    }
  }
  return map;
}

function pssKiB(root) {
  const tree = children();
  const pids = [root];
  for (let i = 0; i < pids.length; i++) pids.push(...(tree.get(pids[i]) ?? []));
  let total = 0;
  const each = [];
  for (const pid of pids) {
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
      if (!match) continue;
      total += Number(match[1]);
      each.push(`${readFileSync(`/proc/${pid}/comm`, "utf8").trim()} ${mib(Number(match[1]))}`);
    } catch {
      // gone, or not ours to read
    }
  }
  return { total, processes: pids.length, each: each.join(", ") };
}

function longAnswer(i, bytes) {
  const part = (n) =>
    `## Part ${n}\n\nProse for part ${n} of answer ${i}, with **bold**, \`code\` and a [link](https://example.com/${n}).\n\n` +
    `- one\n- two\n\n| a | b |\n|---|---|\n| ${n} | ${i} |\n\n\`\`\`ts\nconst value${n} = ${n} * ${i};\n\`\`\`\n\n`;
  let text = "";
  for (let n = 0; text.length < bytes; n++) text += part(n);
  return text;
}

const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

async function main() {
  const app = await startSignedIn({ label: "memory-bench" });
  try {
    const pid = app.app.appPid();
    await sleep(Number(opts["idle-seconds"]) * 1000);
    const start = pssKiB(pid);
    const count = Number(opts.answers);
    const bytes = Number(opts.bytes);
    const began = Date.now();
    for (let i = 0; i < count; i++) {
      const content = longAnswer(i, bytes);
      app.service.control.enqueue("chat", { content, chunks: content.match(/[\s\S]{1,50}/g), delayMs: 1 });
      await app.send(`Answer number ${i}`);
      await app.waitInPage(`return document.querySelector(".send-btn.stop") !== null || document.querySelectorAll(".message.assistant").length > ${i};`, "the run");
      await app.waitIdle();
    }
    const streamed = Date.now() - began;
    await sleep(Number(opts["idle-seconds"]) * 1000);
    const after = pssKiB(pid);
    console.log(`Idle memory (PSS of the app and its WebKit processes), ${count} answers of ${bytes} bytes`);
    console.log(`  at start            ${mib(start.total)}  (${start.each})`);
    console.log(`  after the answers   ${mib(after.total)}  (${after.each})`);
    console.log(`  growth              ${mib(after.total - start.total)}; streaming took ${(streamed / 1000).toFixed(1)} s`);
  } finally {
    await app.desktop.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
