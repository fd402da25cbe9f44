// The bench page: runs the stream in this web view and posts the figures back
// to the loopback server that served it.
import "../ui/markdown/markdown.css";
import { runStreamBench } from "./stream-driver";
import { pathologicalAnswers } from "./pathological-answers";

const params = new URLSearchParams(location.search);
const bytes = Number(params.get("bytes") ?? 100_000);
const chunks = Number(params.get("chunks") ?? 2000);
const answers = Number(params.get("answers") ?? 1);
const caseName = params.get("case");

async function run(): Promise<string> {
  try {
    // A short warm-up stream first, so the engine's compilers have seen the code.
    const warm = document.createElement("div");
    document.body.appendChild(warm);
    await runStreamBench(warm, 20_000, 400);
    warm.remove();
    const answer = caseName ? pathologicalAnswers[caseName]() : undefined;
    const figures = await runStreamBench(document.getElementById("answer")!, bytes, chunks, !caseName, answer);
    // Further answers stay on the page, as a conversation keeps them.
    for (let i = 1; i < answers; i++) {
      const next = document.createElement("div");
      next.className = "markdown";
      document.body.appendChild(next);
      await runStreamBench(next, bytes, chunks, false);
    }
    return JSON.stringify({ ok: true, figures });
  } catch (error) {
    return JSON.stringify({ ok: false, error: String(error) });
  }
}

// Give the first paint a moment so start-up work does not land on the first chunks.
setTimeout(() => void run().then((body) => fetch("/result", { method: "POST", body })), 300);
