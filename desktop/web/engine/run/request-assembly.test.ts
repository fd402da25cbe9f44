import { afterEach, describe, expect, test } from "vitest";
import { buildChatMessages, getSkillsDir, listSkills } from "./request-assembly";
import { modeById } from "./work-modes";
import { newAssistantMessage, newThread, newUserMessage } from "./records";
import { setCurrentLang } from "../../ui/lang/translate";
import { removeFakeHost } from "../testing/fake-host";
import type { Attachment, Thread, ThreadMessage } from "../conversation";

afterEach(() => {
  setCurrentLang("id");
  removeFakeHost();
});

function threadOf(...messages: ThreadMessage[]): Thread {
  return { ...newThread("auto", "m"), messages };
}
const user = (text: string, attachments: Attachment[] = []) => newUserMessage(text, "auto", "m", attachments);
const answer = (content: string, extra: Partial<ThreadMessage> = {}) => ({ ...newAssistantMessage("auto", "m"), content, ...extra });
const image = (dataUrl: string): Attachment => ({ kind: "image", id: "i", name: "p.png", path: "p.png", mime: "image/png", dataUrl });
const text = (name: string, content: string): Attachment => ({ kind: "text", id: "t", name, path: name, content });

describe("system message", () => {
  test("stacks mode prompt, extra system, desktop and language sentence, workspace, skills and instructions", () => {
    setCurrentLang("en");
    const [system, ...rest] = buildChatMessages(threadOf(user("Hi"), answer("")), "review", {
      extraSystem: "  Fokus: keamanan  ",
      workspace: "C:\\proj",
      toolsEnabled: true,
      skills: [
        { id: "a", name: "Alpha", description: "", content: "Do A" },
        { id: "b", name: "Beta", description: "", content: "Do B" },
      ],
      customInstructions: "  Be brief  ",
    });
    expect(system).toEqual({
      role: "system",
      content: [
        modeById("review").system,
        "Fokus: keamanan",
        "Kamu berjalan di Corvane Studio, aplikasi desktop. The user's interface language is English. Reply in English unless the user clearly asks for another language.",
        "Workspace pengguna: C:\\proj. Gunakan alat lokal untuk membaca, mengubah, dan menjalankan proyek di sana.",
        "Ikuti instruksi skill berikut bila relevan:\n\n### Skill: Alpha\nDo A\n\n### Skill: Beta\nDo B",
        "Instruksi khusus pengguna:\nBe brief",
      ].join("\n\n"),
    });
    expect(rest).toEqual([{ role: "user", content: "Hi" }]);
  });

  test.each([
    ["", false, undefined],
    ["", true, "Workspace pengguna belum diatur. Untuk alat file, minta pengguna memilih workspace lebih dulu."],
    ["D:\\w", false, "Workspace pengguna: D:\\w. Pengguna akan melampirkan file yang relevan."],
  ])("workspace %j with tools %s", (workspace, toolsEnabled, sentence) => {
    const content = buildChatMessages(threadOf(user("x")), "ask", { workspace, toolsEnabled, extraSystem: "   " })[0].content as string;
    const parts = content.split("\n\n");
    expect(parts[1]).toBe(
      "Kamu berjalan di Corvane Studio, aplikasi desktop. Bahasa antarmuka pengguna adalah Indonesia. Jawab dalam Bahasa Indonesia kecuali pengguna jelas meminta bahasa lain.",
    );
    expect(parts[2]).toBe(sentence);
  });

  test("skills text is cut at 12,000 characters after the prefix", () => {
    const skills = [
      { id: "a", name: "A", description: "", content: "a".repeat(11_000) },
      { id: "b", name: "B", description: "", content: "b".repeat(5_000) },
    ];
    const content = buildChatMessages(threadOf(user("x")), "ask", { skills })[0].content as string;
    const part = content.split("\n\n").slice(2).join("\n\n");
    const prefix = "Ikuti instruksi skill berikut bila relevan:\n\n";
    expect(part.startsWith(prefix)).toBe(true);
    expect(part.length - prefix.length).toBe(12_000);
    expect(part.endsWith("b")).toBe(true);
  });
});

describe("history", () => {
  test("inlines text attachments, sends images as parts, drops failed and blank answers", () => {
    const long = "z".repeat(50_000);
    const thread = threadOf(
      user("Apa ini?", [text("notes.md", "isi"), image("data:image/png;base64,AA"), image("")]),
      answer("Gagal", { error: true }),
      user("Dan ini?", [text("big.txt", long), image("")]),
      answer("  "),
    );
    const [, first, second] = buildChatMessages(thread, "ask", {});
    expect(first).toEqual({
      role: "user",
      content: [
        { type: "text", text: "Apa ini?\n\nLampiran notes.md:\n```\nisi\n```" },
        { type: "image_url", image_url: { url: "data:image/png;base64,AA" } },
      ],
    });
    expect(second.role).toBe("user");
    expect(second.content).toBe("Dan ini?\n\nLampiran big.txt:\n```\n" + "z".repeat(40_000) + "\n```");
    expect(buildChatMessages(thread, "ask", {})).toHaveLength(3);
  });

  test("keeps the last 30 usable messages; dropped ones do not count; extra messages come last", () => {
    const messages: ThreadMessage[] = [];
    for (let i = 0; i < 20; i += 1) messages.push(user("q" + i), answer("a" + i), answer("", { error: true }));
    messages.push(user("now"), answer(""));
    const extra = [{ role: "assistant" as const, content: "tool call" }, { role: "user" as const, content: "result" }];
    const sent = buildChatMessages(threadOf(...messages), "agent", { extraMessages: extra });
    expect(sent).toHaveLength(1 + 30 + 2);
    expect(sent[1]).toEqual({ role: "assistant", content: "a5" });
    expect(sent.slice(-3).map((m) => m.content)).toEqual(["now", "tool call", "result"]);
  });
});

describe("skills bridge", () => {
  test("outside the desktop shell answers empty without calling the host", async () => {
    expect(await listSkills()).toEqual([]);
    expect(await getSkillsDir()).toBe("");
  });
});
