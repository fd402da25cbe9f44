import { afterEach, describe, expect, test } from "vitest";
import { routeRequest, agentSubagents, debugSubagents, planSubagents, reverseSubagents, reviewSubagents } from "./router";
import { brandPrompt, modeById, workModes } from "./work-modes";
import { setCurrentLang } from "../../ui/lang/translate";
import type { Attachment } from "../conversation";

afterEach(() => setCurrentLang("id"));

const file: Attachment = { kind: "text", id: "1", name: "a.ts", path: "a.ts", content: "x" };

describe("working modes", () => {
  test.each([
    ["review", "Review", false],
    ["agent", "Agent", true],
    ["nope", "Auto", true],
    ["", "Auto", true],
    ["Review", "Auto", true],
  ])("modeById(%j) is %s (canEdit %s)", (id, name, canEdit) => {
    expect(modeById(id)).toMatchObject({ name, canEdit });
  });

  test("every system text is the identity prompt, one blank, then the mode text", () => {
    for (const mode of workModes) expect(mode.system.startsWith(brandPrompt + " ")).toBe(true);
    expect(modeById("auto").system).toBe(
      brandPrompt + " Kamu bekerja dalam mode otomatis. Selesaikan permintaan pengguna dengan jawaban paling langsung dan berguna.",
    );
    expect(workModes.filter((m) => m.canEdit).map((m) => m.id)).toEqual(["auto", "agent", "debug", "docs"]);
  });
});

describe("routeRequest", () => {
  test.each<[string, string, number, string, string, string[]]>([
    ["id", "Tolong review error ini", 0, "review", "Permintaan meminta audit atau review.", ["security", "quality"]],
    ["en", "Tolong review error ini", 0, "review", "The request asks for an audit or review.", ["security", "quality"]],
    ["id", "Buat fitur login", 0, "agent", "Permintaan meminta perubahan atau implementasi.", []],
    ["id", "Buat fitur login dan juga tes", 0, "agent", "Permintaan meminta perubahan atau implementasi.", ["steps", "risk"]],
    ["id", "apa itu REST?", 0, "ask", "Pertanyaan umum, cukup jawaban langsung.", []],
    ["en", "apa itu REST?", 1, "ask", "The request has attachments that should be read first.", []],
    ["en", "reverse\nengineer the firmware", 0, "reverse", "The request involves authorized binary analysis.", ["surface"]],
    ["en", "\u0085 reverse\u0085engineer the firmware", 0, "reverse", "The request involves authorized binary analysis.", ["surface"]],
    ["en", "floor plan", 0, "plan", "The request asks for a plan or design.", []],
    ["en", "plans", 0, "ask", "General question, a direct answer is enough.", []],
    ["en", "rebuild the index", 0, "agent", "The request asks for a change or implementation.", []],
    ["en", "the app crashes on start", 0, "debug", "There is a failure symptom to test.", ["hypothesis", "verification"]],
    ["id", "Perbarui README", 0, "docs", "Permintaan berfokus pada dokumentasi.", []],
    ["en", "fix the header", 1, "agent", "The request asks for a change or implementation.", ["steps", "risk"]],
    [
      "id",
      "Buat rencana implementasi untuk fitur baru. Sertakan file yang perlu diubah, risiko, dan cara verifikasi.",
      0,
      "plan",
      "Permintaan meminta rencana atau rancangan.",
      ["approach", "risk"],
    ],
    [
      "en",
      "Write an implementation plan for a new feature. Include the files to change, risks, and how to verify it.",
      0,
      "plan",
      "The request asks for a plan or design.",
      [],
    ],
  ])("[%s] %j with %i attachments", (lang, text, attachments, primary, reason, ids) => {
    setCurrentLang(lang as "id" | "en");
    const decision = routeRequest(text, Array.from({ length: attachments }, () => file));
    expect(decision.primary).toBe(primary);
    expect(decision.reason).toBe(reason);
    expect(decision.subagents.map((s) => s.id)).toEqual(ids);
  });

  test.each([
    [150, ["approach", "risk"]],
    [149, []],
  ])("a plan request of %i characters gets %j", (length, ids) => {
    const text = ("plan " + "x".repeat(length)).slice(0, length);
    expect(routeRequest(text).subagents.map((s) => s.id)).toEqual(ids);
  });

  test.each(["id", "en"] as const)("every subagent text in %s is found in the table", (lang) => {
    setCurrentLang(lang);
    const all = [reviewSubagents, debugSubagents, planSubagents, agentSubagents, reverseSubagents].flatMap((make) => make());
    expect(all).toHaveLength(9);
    for (const { id, title, focus, system } of all) {
      for (const text of [title, focus, system]) expect(text, id).not.toMatch(/router\./);
    }
  });

  test("subagent texts follow the language at call time; system keeps the Indonesian identity", () => {
    setCurrentLang("en");
    const [steps, risk] = agentSubagents();
    expect([steps.title, risk.title, risk.focus]).toEqual(["Outline execution steps", "Risk preview", "Failures and regressions"]);
    expect(risk.system).toBe(brandPrompt + " You are a risk subagent. List regression risks, dependencies, and edge cases to test. At most 5 items.");
    setCurrentLang("id");
    expect(agentSubagents()[1].title).toBe("Pratinjau risiko");
    expect(risk.title).toBe("Risk preview");
  });
});
