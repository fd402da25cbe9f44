// @vitest-environment jsdom
import { StrictMode, type ReactNode } from "react";
import { act, cleanup, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { startFakeService, type FakeService } from "../../../../tests/fake-service/index.js";
import type { Thread } from "../../engine/conversation";
import type { DeviceSession } from "../../engine/service/wire-types";
import { serializeSession } from "../../engine/service/session-store";
import { installFakeHost, removeFakeHost, type FakeHost } from "../../engine/testing/fake-host";
import { LanguageProvider } from "../lang/language";
import { chooseLang, currentLang, setTextPlatform } from "../lang/translate";
import { DialogProvider } from "../dialogs/dialog-service";
import { App } from "./App";
import { useAppController } from "./useAppController";
import type { AppController } from "./controller-types";
import { threadsKey } from "./thread-store";
import { cachedMarkup } from "../chat/answer-markup-cache";

let service: FakeService;
beforeAll(async () => {
  service = await startFakeService({ port: 0 });
});
afterAll(() => service.close());

const models = [
  { id: "small", display_name: "Corvane Small", corvane: { capabilities: [] } },
  { id: "vision", display_name: "Corvane Vision", corvane: { capabilities: ["vision"] } },
];

beforeEach(() => {
  service.control.reset();
  service.control.setModels(models);
  service.control.setAccount({ plan: { name: "Pro" }, available_milli: 12_345_000 });
  localStorage.clear();
  chooseLang("en");
  localStorage.setItem("cv.baseUrl", service.url);
});
afterEach(() => {
  cleanup();
  removeFakeHost();
  setTextPlatform("windows");
  vi.useRealTimers();
});

function storeSession(session: DeviceSession) {
  localStorage.setItem("cv.secure.session", serializeSession(session));
}

const wrapper = ({ children }: { children: ReactNode }) => (
  <StrictMode>
    <LanguageProvider>
      <DialogProvider>{children}</DialogProvider>
    </LanguageProvider>
  </StrictMode>
);

function renderApp() {
  return render(<App />, { wrapper });
}

async function readyController(): Promise<{ current: AppController }> {
  storeSession(service.control.seedSession());
  const { result } = renderHook(() => useAppController(), { wrapper });
  await waitFor(() => expect(result.current.appState).toBe("ready"));
  return result;
}

const settled = (result: { current: AppController }) =>
  waitFor(() => expect(result.current.streaming).toBe(false), { timeout: 4000 });

describe("boot", () => {
  test("without a stored session the sign-in card shows", async () => {
    renderApp();
    expect(await screen.findByText("Connect this device")).toBeTruthy();
  });

  test.each([401, 403])("a session answered %i goes to sign-in with the expiry text and is deleted", async (status) => {
    storeSession(service.control.seedSession());
    service.control.enqueue("me", { status, json: { error: { message: "no" } } });
    service.control.enqueue("refresh", { status, json: { error: { message: "no" } } });
    renderApp();
    expect(await screen.findByText("Your device session expired. Please sign in again.")).toBeTruthy();
    expect(localStorage.getItem("cv.secure.session")).toBeNull();
  });

  test("a 5xx answer shows the offline screen with its message and keeps the session", async () => {
    storeSession(service.control.seedSession());
    service.control.enqueue("models", { status: 503, json: { error: { message: "Maintenance window" } } });
    renderApp();
    expect(await screen.findByText("Can't connect")).toBeTruthy();
    expect(screen.getByText("Maintenance window")).toBeTruthy();
    expect(localStorage.getItem("cv.secure.session")).not.toBeNull();
  });

  test("an unreachable service shows the offline screen", async () => {
    storeSession(service.control.seedSession());
    localStorage.setItem("cv.baseUrl", "http://127.0.0.1:9");
    renderApp();
    expect(await screen.findByText("Can't connect")).toBeTruthy();
    expect(document.querySelector(".boot-error")!.textContent).not.toBe("");
  });

  test("a keyring that cannot delete the refused session still leads to sign-in", async () => {
    const session = service.control.seedSession();
    const host = installFakeHost((name) => {
      if (name === "secret_get") return serializeSession(session);
      if (name === "secret_delete") throw "The keyring is locked";
      return null;
    });
    host.platform = "linux";
    setTextPlatform("linux");
    service.control.enqueue("me", { status: 401, json: {} });
    service.control.enqueue("refresh", { status: 401, json: {} });
    renderApp();
    expect(await screen.findByText("Your device session expired. Please sign in again.")).toBeTruthy();
    expect(screen.getByText("Tokens stored in the system keyring")).toBeTruthy();
    expect(screen.getByText("Corvane Studio 0.2.0 · Linux")).toBeTruthy();
  });

  test("with a session the main screen shows its bars and sidebar, an empty catalog a banner", async () => {
    service.control.setModels([]);
    storeSession(service.control.seedSession({ user: { id: "u", email: "ana@example.com", name: "Ana Lestari" } }));
    renderApp();
    expect(await screen.findByText("Ana Lestari")).toBeTruthy();
    expect(document.querySelector(".topbar")).not.toBeNull();
    expect(document.querySelector(".statusbar")).not.toBeNull();
    expect(document.querySelector(".chat-area .chat-scroll")).not.toBeNull();
    expect(document.querySelector(".chat-area .composer")).not.toBeNull();
    expect(screen.getByText(/model catalog isn't available/)).toBeTruthy();
    expect(screen.getAllByText("12,345 credits").length).toBe(2);
  });
});

describe("runs through the controller", () => {
  test("send streams the answer into a new first conversation titled by the text", async () => {
    const c = await readyController();
    service.control.enqueue("chat", { content: "Hello there." });
    act(() => c.current.sendMessage("  What is   this?  ", []));
    expect(c.current.streaming).toBe(true);
    expect(c.current.liveRun).toMatchObject({ workspace: "", permission: "ask" });
    await settled(c);
    const [thread] = c.current.threads;
    expect(thread.title).toBe("What is this?");
    expect(thread.messages.map((m) => m.role)).toEqual(["user", "assistant"]);
    expect(thread.messages[1].content).toBe("Hello there.");
    expect(c.current.activeThreadId).toBe(thread.id);
    expect(c.current.liveRun).toBeNull();
  });

  test("regenerate replaces the last answer; stop ends the run at once", async () => {
    const c = await readyController();
    service.control.enqueue("chat", { content: "First." });
    act(() => c.current.sendMessage("Question", []));
    await settled(c);
    service.control.enqueue("chat", { content: "Slow", stall: true, stallAfter: 1 });
    act(() => c.current.regenerate());
    expect(c.current.streaming).toBe(true);
    act(() => c.current.stopRun());
    expect(c.current.streaming).toBe(false);
    await waitFor(() => expect(c.current.threads[0].messages[1].content).toBe("Stopped before the answer finished."));
    expect(c.current.threads[0].messages).toHaveLength(2);
  });

  test("selecting the open conversation leaves its run going; another one stops it", async () => {
    const c = await readyController();
    service.control.enqueue("chat", { content: "a" });
    act(() => c.current.sendMessage("one", []));
    await settled(c);
    const first = c.current.threads[0].id;
    act(() => c.current.newChat());
    service.control.enqueue("chat", { content: "b", stall: true });
    act(() => c.current.sendMessage("two", []));
    const second = c.current.activeThreadId!;
    act(() => c.current.selectThread(second));
    expect(c.current.streaming).toBe(true);
    act(() => c.current.selectThread(first));
    expect(c.current.streaming).toBe(false);
    expect(c.current.activeThreadId).toBe(first);
  });

  test("deleting all conversations during a run stops it and the composer can send again at once", async () => {
    const c = await readyController();
    service.control.enqueue("chat", { content: "x", stall: true });
    act(() => c.current.sendMessage("long one", []));
    await waitFor(() => expect(service.control.log("/v1/chat/completions")).toHaveLength(1));
    act(() => c.current.clearThreads());
    expect(c.current.streaming).toBe(false);
    expect(c.current.threads).toEqual([]);
    expect(localStorage.getItem(threadsKey)).toBeNull();
    service.control.enqueue("chat", { content: "again" });
    act(() => c.current.sendMessage("next", []));
    expect(c.current.streaming).toBe(true);
    await settled(c);
    expect(c.current.threads).toHaveLength(1);
    expect(c.current.threads[0].messages[1].content).toBe("again");
  });

  test("deleting the open conversation during a run stops it; deleting another keeps it", async () => {
    const c = await readyController();
    service.control.enqueue("chat", { content: "a" });
    act(() => c.current.sendMessage("kept", []));
    await settled(c);
    const other = c.current.threads[0].id;
    act(() => c.current.newChat());
    service.control.enqueue("chat", { content: "b", stall: true });
    act(() => c.current.sendMessage("open", []));
    act(() => c.current.deleteThread(other));
    expect(c.current.streaming).toBe(true);
    act(() => c.current.deleteThread(c.current.activeThreadId!));
    expect(c.current.streaming).toBe(false);
    expect(c.current.threads).toEqual([]);
  });
});

describe("saving while an answer streams", () => {
  test("the list is not written until the answer ends; quitting writes it mid-stream", async () => {
    const c = await readyController();
    // The start-up write-back first.
    await waitFor(() => expect(localStorage.getItem(threadsKey)).toBe("[]"));
    const writes = vi.spyOn(Storage.prototype, "setItem");
    try {
      const listWrites = () => writes.mock.calls.filter(([key]) => key === threadsKey).length;
      // The stream pauses for seconds between its pieces.
      service.control.enqueue("chat", { content: "Part one. Part two.", chunks: ["Part one.", " Part two."], delayMs: 20_000 });
      act(() => c.current.sendMessage("Question", []));
      await waitFor(() => expect(c.current.threads[0]?.messages[1]?.content).toBe("Part one."));
      // Past the quiet time, the stream still open: nothing written.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      expect(c.current.streaming).toBe(true);
      expect(listWrites()).toBe(0);
      await act(() => c.current.quit());
      expect(listWrites()).toBe(1);
      expect(JSON.parse(localStorage.getItem(threadsKey)!)[0].messages[1].content).toBe("Part one.");
      act(() => c.current.stopRun());
      await waitFor(() => expect(JSON.parse(localStorage.getItem(threadsKey)!)[0].messages[1].content).toBe("Stopped before the answer finished."));
    } finally {
      writes.mockRestore();
    }
  });
});

describe("the markup kept of answers that can no longer show", () => {
  // Whether the view would build `content`'s markup anew (it is not kept).
  const builtAnew = (content: string) => {
    const build = vi.fn(() => `<p>${content}</p>`);
    cachedMarkup(content, "en", build);
    return build.mock.calls.length === 1;
  };

  test("goes with a deleted conversation and with a regenerated answer; other answers keep theirs", async () => {
    const c = await readyController();
    for (const content of ["Kept answer", "Deleted answer", "First try"]) {
      service.control.enqueue("chat", { content });
      act(() => c.current.newChat());
      act(() => c.current.sendMessage("Question", []));
      await settled(c);
      builtAnew(content);
    }
    const deleted = c.current.threads.find((thread) => thread.messages[1].content === "Deleted answer")!;
    act(() => c.current.deleteThread(deleted.id));
    service.control.enqueue("chat", { content: "Second try" });
    act(() => c.current.regenerate());
    await settled(c);
    expect(["Kept answer", "Deleted answer", "First try"].map(builtAnew)).toEqual([false, true, true]);
  });
});

describe("session changes", () => {
  // The sign-in lives in the controller, beyond the screen's life: a finished one must not
  // come back as the card of the next sign-in.
  test("after a device sign-in and a sign-out, the sign-in card starts afresh", async () => {
    const open = vi.spyOn(globalThis, "open").mockImplementation(() => null);
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: /Sign in with browser/ }));
    expect(await screen.findByText("Approve in your browser")).toBeTruthy();
    expect(open).toHaveBeenCalledTimes(1);
    const shownCode = document.querySelector(".device-code span")!.textContent!;
    service.control.approve(service.control.pendingCodes()[0]);
    await userEvent.click(await screen.findByTitle("Settings", {}, { timeout: 8000 }));
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(await screen.findByText("Connect this device")).toBeTruthy();
    expect(screen.queryByText(shownCode)).toBeNull();
    expect(screen.queryByText("Approve in your browser")).toBeNull();
    open.mockRestore();
  });

  test("sign-out whose keyring delete fails still forgets the session and shows the error", async () => {
    const session = service.control.seedSession();
    installFakeHost((name) => {
      if (name === "secret_get") return serializeSession(session);
      if (name === "secret_delete") throw "The keyring is locked";
      return name === "list_skills" ? [] : "";
    });
    const { result } = renderHook(() => useAppController(), { wrapper });
    await waitFor(() => expect(result.current.appState).toBe("ready"));
    await act(() => result.current.signOut());
    expect(result.current.appState).toBe("login");
    expect(result.current.session).toBeNull();
    expect(result.current.me).toBeNull();
    expect(result.current.notice).toBe("The keyring is locked");
  });

  test("a server change that cannot clear the session keeps the old address and session", async () => {
    const session = service.control.seedSession();
    let deleteFails = true;
    installFakeHost((name) => {
      if (name === "secret_get") return serializeSession(session);
      if (name === "secret_delete" && deleteFails) throw "The keyring is locked";
      return name === "list_skills" ? [] : "";
    });
    const { result } = renderHook(() => useAppController(), { wrapper });
    await waitFor(() => expect(result.current.appState).toBe("ready"));
    let answer: string | null = "";
    await act(async () => {
      answer = await result.current.changeServer("http://127.0.0.1:1/other/");
    });
    expect(answer).toBe("The keyring is locked");
    expect(result.current.appState).toBe("ready");
    expect(result.current.baseUrl).toBe(service.url);
    expect(localStorage.getItem("cv.baseUrl")).toBe(service.url);

    deleteFails = false;
    await act(async () => {
      answer = await result.current.changeServer("http://127.0.0.1:1/other/");
    });
    expect(answer).toBeNull();
    expect(result.current.appState).toBe("login");
    expect(localStorage.getItem("cv.baseUrl")).toBe("http://127.0.0.1:1/other");
  });
});

describe("window and menu events", () => {
  function desktop(tray: unknown): FakeHost {
    return installFakeHost((name) => {
      if (name === "secret_get") return null;
      if (name === "plugin:tray|get_by_id") return tray;
      return null;
    });
  }
  const windowCalls = (host: FakeHost) =>
    host.calls.map((c) => c.name).filter((n) => /window\|(hide|minimize|destroy)/.test(n));

  test.each([
    ["1", null, ["plugin:window|minimize"]],
    ["1", { id: "main" }, ["plugin:window|hide"]],
    ["0", null, ["plugin:window|destroy"]],
    [null, { id: "main" }, ["plugin:window|destroy"]],
  ])("closeToTray %j with tray %j: one close request gives %j", async (flag, tray, expected) => {
    const host = desktop(tray);
    if (flag !== null) localStorage.setItem("cv.closeToTray", flag);
    renderApp();
    await screen.findByText("Connect this device");
    await waitFor(() => expect(host.listeners.get("window://close-requested")?.size).toBe(1));
    host.emit("window://close-requested", null);
    await waitFor(() => expect(windowCalls(host)).toEqual(expected));
  });

  test("a tray menu command is heard once; the host's save request is answered after writing", async () => {
    const host = desktop(null);
    storeSession(service.control.seedSession());
    const { result } = renderHook(() => useAppController(), { wrapper });
    await waitFor(() => expect(host.listeners.get("cv://menu")?.size).toBe(1));
    act(() => host.emit("cv://menu", "settings"));
    expect(result.current.settingsOpen).toBe(true);

    // The start-up write-back is still pending: the host's request writes it now.
    expect(localStorage.getItem(threadsKey)).toBeNull();
    act(() => host.emit("cv://save-now", null));
    expect(localStorage.getItem(threadsKey)).toBe("[]");
    await waitFor(() =>
      expect(host.calls.filter((c) => c.name === "plugin:event|emit" && c.args?.event !== "cv://page-theme").map((c) => c.args)).toEqual([
        { event: "cv://saves-written", payload: null },
      ]),
    );
  });

  test("the window's maximized state is read at start and after each resize; its buttons send the window commands", async () => {
    let maximized: unknown = false;
    const host = installFakeHost((name) => (name === "plugin:window|is_maximized" ? maximized : null));
    const { result } = renderHook(() => useAppController(), { wrapper });
    await waitFor(() => expect(host.listeners.get("window://resized")?.size).toBe(1));
    expect(result.current.maximized).toBe(false);
    maximized = true;
    act(() => host.emit("window://resized", null));
    await waitFor(() => expect(result.current.maximized).toBe(true));
    maximized = "yes";
    act(() => host.emit("window://resized", null));
    await waitFor(() => expect(result.current.maximized).toBe(false));
    act(() => {
      result.current.minimizeWindow();
      result.current.toggleMaximizeWindow();
      result.current.closeWindow();
    });
    expect(host.calls.map((c) => c.name).filter((n) => /window\|(minimize|toggle_maximize|close)$/.test(n))).toEqual([
      "plugin:window|minimize",
      "plugin:window|toggle_maximize",
      "plugin:window|close",
    ]);
  });

  test("the host hears the page's theme at start and at every switch, for its window border", async () => {
    const host = desktop(null);
    localStorage.setItem("cv.theme", "light");
    const { result } = renderHook(() => useAppController(), { wrapper });
    const told = () => host.calls.filter((c) => c.args?.event === "cv://page-theme").map((c) => [c.name, c.args?.payload]);
    expect(told().at(-1)).toEqual(["plugin:event|emit", "light"]);
    act(() => result.current.toggleTheme());
    expect(told().at(-1)).toEqual(["plugin:event|emit", "dark"]);
  });
});

// The desktop settings have one owner: the dialog shows the controller's values, and what
// the controller holds is what the window's close request and the host are told.
describe("the desktop settings", () => {
  const skillsDir = "/home/a/.local/share/com.corvane.studio/skills";
  function desktopSignedIn(answer: (name: string) => unknown = () => null): FakeHost {
    const session = service.control.seedSession();
    return installFakeHost((name) => {
      if (name === "secret_get") return serializeSession(session);
      if (name === "list_skills") return [];
      if (name === "skills_dir") return skillsDir;
      return answer(name);
    });
  }
  const autostartCalls = (host: FakeHost) => host.calls.map((c) => c.name).filter((n) => n.startsWith("plugin:autostart"));

  test.each([
    [true, true],
    [false, false],
    ["yes", false],
    ["a refusal", false],
  ])("launch at login answered %j shows %j, asked once however often the settings open", async (answer, shown) => {
    const host = desktopSignedIn((name) => {
      if (name !== "plugin:autostart|is_enabled") return null;
      if (answer === "a refusal") throw "no autostart folder";
      return answer;
    });
    const { result } = renderHook(() => useAppController(), { wrapper: ({ children }) => <LanguageProvider>{children}</LanguageProvider> });
    await waitFor(() => expect(autostartCalls(host)).toEqual(["plugin:autostart|is_enabled"]));
    await act(async () => {});
    expect(result.current.launchAtLogin).toBe(shown);
    act(() => result.current.setSettingsOpen(true));
    act(() => result.current.setSettingsOpen(false));
    act(() => result.current.setSettingsOpen(true));
    expect(autostartCalls(host)).toEqual(["plugin:autostart|is_enabled"]);
  });

  test("launch at login flips only once the host did it", async () => {
    let refuse = true;
    const host = desktopSignedIn((name) => {
      if (name === "plugin:autostart|is_enabled") return true;
      if (name === "plugin:autostart|disable" && refuse) throw "Permission denied (os error 13)";
      return null;
    });
    const { result } = renderHook(() => useAppController(), { wrapper });
    await waitFor(() => expect(result.current.launchAtLogin).toBe(true));
    await act(async () => result.current.setLaunchAtLogin(false));
    expect(result.current.launchAtLogin).toBe(true);
    refuse = false;
    await act(async () => result.current.setLaunchAtLogin(false));
    await waitFor(() => expect(result.current.launchAtLogin).toBe(false));
    expect(autostartCalls(host)).toEqual(["plugin:autostart|is_enabled", "plugin:autostart|disable", "plugin:autostart|disable"]);
  });

  test("the close-to-tray switch in the dialog is what the window's close request follows", async () => {
    localStorage.setItem("cv.closeToTray", "1");
    const host = desktopSignedIn((name) => (name === "plugin:tray|get_by_id" ? { id: "main" } : null));
    renderApp();
    await waitFor(() => expect(host.listeners.get("window://close-requested")?.size).toBe(1));
    await userEvent.click(await screen.findByTitle("Settings"));
    const tray = await screen.findByRole("switch", { name: /Close to system tray/ });
    const closeOnce = async () => {
      const before = host.calls.length;
      host.emit("window://close-requested", null);
      await waitFor(() => expect(host.calls.slice(before).some((c) => /window\|(hide|destroy)/.test(c.name))).toBe(true));
      return host.calls.slice(before).map((c) => c.name).filter((n) => /window\|/.test(n));
    };
    expect(tray.getAttribute("aria-checked")).toBe("true");
    expect(await closeOnce()).toEqual(["plugin:window|hide"]);
    await userEvent.click(tray);
    expect([tray.getAttribute("aria-checked"), localStorage.getItem("cv.closeToTray")]).toEqual(["false", "0"]);
    expect(await closeOnce()).toEqual(["plugin:window|destroy"]);
    await userEvent.click(tray);
    expect([tray.getAttribute("aria-checked"), localStorage.getItem("cv.closeToTray")]).toEqual(["true", "1"]);
    expect(await closeOnce()).toEqual(["plugin:window|hide"]);
  });

  test("the skills folder opens through the host; where it cannot, its path is copied", async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    let refuse = false;
    const host = desktopSignedIn((name) => {
      if (name === "plugin:opener|open_path" && refuse) throw "no file manager";
      return null;
    });
    const { result } = renderHook(() => useAppController(), { wrapper });
    await waitFor(() => expect(result.current.skillsDir).toBe(skillsDir));
    act(() => result.current.openSkillsFolder());
    await waitFor(() => expect(host.calls.filter((c) => c.name === "plugin:opener|open_path").map((c) => c.args)).toEqual([{ path: skillsDir }]));
    expect(writeText).not.toHaveBeenCalled();
    refuse = true;
    act(() => result.current.openSkillsFolder());
    await waitFor(() => expect(writeText).toHaveBeenCalledWith(skillsDir));
  });
});

describe("choosing the workspace", () => {
  test.each([
    ["  D:\\code\\app  ", "D:\\code\\app"],
    ["   ", "C:\\old"],
    [null, "C:\\old"],
  ])("outside the desktop shell the typed answer %j leaves the workspace %j", async (answerText, workspace) => {
    localStorage.setItem("cv.workspace", "C:\\old");
    const prompt = vi.fn(async () => answerText);
    const { result } = renderHook(() => useAppController(), { wrapper });
    await act(() => result.current.chooseWorkspace(prompt));
    expect(prompt).toHaveBeenCalledWith({ title: "Workspace folder path", placeholder: "C:\\path\\to\\project", defaultValue: "C:\\old", confirmLabel: "Save" });
    expect([result.current.workspace, localStorage.getItem("cv.workspace")]).toEqual([workspace, workspace]);
  });

  test.each([
    ["/home/u/project", "/home/u/project"],
    [null, ""],
    ["", ""],
  ])("inside the desktop shell the folder dialog's answer %j leaves the workspace %j", async (picked, workspace) => {
    const host = installFakeHost((name) => (name === "plugin:dialog|open" ? picked : null));
    const prompt = vi.fn(async () => "typed");
    const { result } = renderHook(() => useAppController(), { wrapper });
    await act(() => result.current.chooseWorkspace(prompt));
    expect(host.calls.filter((c) => c.name === "plugin:dialog|open").map((c) => c.args)).toEqual([
      { options: { directory: true, multiple: false, title: "Choose workspace folder" } },
    ]);
    expect(prompt).not.toHaveBeenCalled();
    expect(result.current.workspace).toBe(workspace);
  });
});

describe("the update dialog outside the main screen", () => {
  test("a check from the tray on the sign-in screen answers there and closes there", async () => {
    const host = installFakeHost((name) => {
      if (name === "plugin:updater|check") return null;
      if (name === "plugin:app|version") return "0.2.0";
      return null;
    });
    renderApp();
    await screen.findByText("Connect this device");
    await waitFor(() => expect(host.listeners.get("cv://menu")?.size).toBe(1));
    act(() => host.emit("cv://menu", "check-updates"));
    expect(await screen.findByText("You're on the latest version.")).toBeTruthy();
    act(() => document.querySelector<HTMLButtonElement>(".update-actions .btn")!.click());
    expect(document.querySelector(".update-dialog")).toBeNull();
  });

  test("an answer that arrives while the sign-in screen shows is not held back for the main screen", async () => {
    let answer: (value: unknown) => void = () => {};
    const host = installFakeHost((name) => {
      if (name === "plugin:updater|check") return new Promise((resolve) => (answer = resolve));
      return null;
    });
    renderApp();
    await screen.findByText("Connect this device");
    await waitFor(() => expect(host.listeners.get("cv://menu")?.size).toBe(1));
    act(() => host.emit("cv://menu", "check-updates"));
    // The dialog shows the check under way on the screen the user is on.
    await waitFor(() => expect(document.querySelector(".update-dialog")).not.toBeNull());
    await act(async () => answer({ rid: 1, version: "0.3.0", body: "" }));
    expect(await screen.findByText("Update available")).toBeTruthy();
  });
});

describe("store timing and shortcuts", () => {
  test("a burst of list changes is written once, 500 ms after the last", async () => {
    const list = [1, 2, 3].map((n) => ({ id: "t" + n, title: "T" + n, createdAt: n, updatedAt: n, agentId: "auto", modelId: "", messages: [] }));
    localStorage.setItem(threadsKey, JSON.stringify(list));
    vi.useFakeTimers();
    const writes = vi.spyOn(Storage.prototype, "setItem");
    const { result } = renderHook(() => useAppController(), { wrapper });
    const listWrites = () => writes.mock.calls.filter(([key]) => key === threadsKey).length;
    act(() => vi.advanceTimersByTime(500));
    expect(listWrites()).toBe(1);
    act(() => result.current.deleteThread("t1"));
    act(() => vi.advanceTimersByTime(300));
    act(() => result.current.deleteThread("t2"));
    act(() => vi.advanceTimersByTime(499));
    expect(listWrites()).toBe(1);
    act(() => vi.advanceTimersByTime(1));
    expect(listWrites()).toBe(2);
    expect(JSON.parse(localStorage.getItem(threadsKey)!).map((t: Thread) => t.id)).toEqual(["t3"]);
    writes.mockRestore();
  });

  test("Ctrl+K, Ctrl+N, Ctrl+, and Escape; the palette lists its five actions", async () => {
    localStorage.setItem("cv.skills", '["a","b"]');
    const { result } = renderHook(() => useAppController(), { wrapper });
    const key = (init: KeyboardEventInit) => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));
    key({ key: "K", ctrlKey: true });
    expect(result.current.paletteOpen).toBe(true);
    key({ key: "k", metaKey: true });
    expect(result.current.paletteOpen).toBe(false);
    key({ key: ",", ctrlKey: true });
    expect(result.current.settingsOpen).toBe(true);
    key({ key: "k", ctrlKey: true });
    key({ key: "Escape" });
    expect([result.current.paletteOpen, result.current.settingsOpen]).toEqual([false, false]);
    const event = new KeyboardEvent("keydown", { key: "n", ctrlKey: true, cancelable: true });
    act(() => void window.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(result.current.paletteActions.map((a) => [a.id, a.label, a.detail])).toEqual([
      ["new", "New chat", "Ctrl N"],
      ["models", "Reload model catalog", "Fetch the latest model list from the server"],
      ["skills", "Manage skills", "2 active skills"],
      ["settings", "Settings", "Server, skills, desktop, and local data"],
      ["inspector", result.current.inspectorOpen ? "Close right panel" : "Open right panel", "Tasks, skills, and context"],
    ]);
  });

  // Whatever had the focus before (the sidebar's button, its search field, the palette), the
  // next thing typed goes to the new chat.
  test("New chat, by the sidebar's button, by Ctrl+N and by the palette, puts the focus in the text box", async () => {
    const user = userEvent.setup();
    storeSession(service.control.seedSession());
    renderApp();
    const area = await waitFor(() => {
      const found = document.querySelector<HTMLTextAreaElement>(".composer textarea");
      expect(found?.disabled).toBe(false);
      return found!;
    });
    const search = screen.getByPlaceholderText("Search chats");

    await user.click(screen.getByRole("button", { name: /New chat/ }));
    expect(document.activeElement).toBe(area);

    await user.click(search);
    expect(document.activeElement).toBe(search);
    await user.keyboard("{Control>}n{/Control}");
    expect(document.activeElement).toBe(area);

    await user.click(search);
    await user.keyboard("{Control>}k{/Control}");
    await user.click(await screen.findByText("New chat", { selector: ".palette *" }));
    await waitFor(() => expect(document.activeElement).toBe(area));
    await user.keyboard("hello");
    expect(area.value).toBe("hello");
  });

  test("a language change reaches the engine before the next render", async () => {
    renderApp();
    await screen.findByText("Connect this device");
    const id = screen.getByRole("button", { name: "ID" });
    act(() => id.click());
    expect(currentLang).toBe("id");
    expect(document.documentElement.lang).toBe("id");
    expect(localStorage.getItem("cv.lang")).toBe("id");
    expect(screen.getByText("Hubungkan perangkat ini")).toBeTruthy();
  });
});

describe("stacked overlays", () => {
  test("Escape closes only the overlay on top: a confirm, the update dialog or the palette over the settings", async () => {
    const session = service.control.seedSession();
    installFakeHost((name) => {
      if (name === "secret_get") return serializeSession(session);
      if (name === "list_skills") return [];
      return null; // the update check finds nothing newer
    });
    const user = userEvent.setup();
    const slow = { timeout: 15_000 };
    renderApp();
    await screen.findByRole("button", { name: "Skills" }, slow);
    const shown = () =>
      [...document.querySelectorAll("[role=dialog], .palette")].map((el) =>
        el.classList.contains("palette") ? "palette" : el.getAttribute("aria-labelledby"),
      );

    await user.keyboard("{Control>},{/Control}");
    expect(shown()).toEqual(["cv-settings-title"]);

    await user.click(screen.getByRole("button", { name: "Delete all chats" }));
    expect(shown()).toEqual(["cv-settings-title", "cv-dialog-title"]);
    await user.keyboard("{Escape}");
    expect(shown()).toEqual(["cv-settings-title"]);

    await user.click(screen.getByRole("button", { name: "Check for updates" }));
    await waitFor(() => expect(shown()).toEqual(["cv-settings-title", "cv-update-title"]), slow);
    await user.keyboard("{Escape}");
    expect(shown()).toEqual(["cv-settings-title"]);

    await user.keyboard("{Control>}k{/Control}");
    expect(shown()).toEqual(["cv-settings-title", "palette"]);
    await user.keyboard("{Escape}");
    expect(shown()).toEqual(["cv-settings-title"]);

    await user.keyboard("{Escape}");
    expect(shown()).toEqual([]);
  }, 60_000);
});

describe("damaged storage", () => {
  test("malformed stored records never blank the main screen", async () => {
    localStorage.setItem(
      threadsKey,
      JSON.stringify([
        { id: "a", createdAt: Date.now(), title: 5, messages: [{ id: 1 }, "x", { id: "m", role: "user", content: "ok", createdAt: "?" }] },
      ]),
    );
    storeSession(service.control.seedSession());
    service.control.setAccount({ plan: null, available_milli: "lots" });
    renderApp();
    expect(await screen.findByText("New chat", { selector: ".thread-title" })).toBeTruthy();
    expect(screen.getByText(/1 messages/)).toBeTruthy();
    expect(document.body.textContent).not.toContain("NaN");
  });
});

describe("failing parts", () => {
  test("a part that failed on one malformed answer draws again once another conversation or tab is shown", async () => {
    const now = Date.now();
    const answer = (id: string, extra: object) => ({ id, role: "assistant", content: "answer " + id, createdAt: now, agentId: "auto", modelId: "", ...extra });
    const question = (id: string, text: string) => ({ id, role: "user", content: text, createdAt: now, agentId: "auto", modelId: "" });
    // A subagent title stored as an object cannot be drawn, in the chat nor in the tasks tab.
    const bad = answer("bad-a", {
      route: { primary: "research", reason: "r" },
      subagents: [{ id: "s", title: { text: "x" }, focus: "f", status: "done" }],
    });
    const thread = (id: string, title: string, messages: object[]) => ({ id, title, createdAt: now, updatedAt: now, agentId: "auto", modelId: "", messages });
    localStorage.setItem(
      threadsKey,
      JSON.stringify([thread("bad", "Broken", [question("bad-q", "first"), bad]), thread("good", "Fine", [question("good-q", "hello good"), answer("good-a", {})])]),
    );
    localStorage.setItem("cv.activeThread", "bad");
    const width = Object.getOwnPropertyDescriptor(window, "innerWidth");
    Object.defineProperty(window, "innerWidth", { value: 1400, configurable: true });
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    storeSession(service.control.seedSession());
    // Room for a slow, busy machine: the verdict never depends on its speed.
    const slow = { timeout: 15_000 };
    try {
      renderApp();
      const failed = (region: string) => document.querySelector(".failure-text." + region) !== null;
      await waitFor(() => expect(failed("chat-region") && failed("inspector-region")).toBe(true), slow);

      act(() => screen.getByText("Fine", { selector: ".thread-title" }).click());
      expect(await screen.findByText("hello good", {}, slow)).toBeTruthy();
      expect([failed("chat-region"), failed("inspector-region")]).toEqual([false, false]);

      act(() => screen.getByText("Broken", { selector: ".thread-title" }).click());
      await waitFor(() => expect(failed("chat-region") && failed("inspector-region")).toBe(true), slow);
      act(() => screen.getByRole("button", { name: "Skills" }).click());
      expect(await screen.findByRole("tab", { name: "Skills", selected: true }, slow)).toBeTruthy();
      expect([failed("chat-region"), failed("inspector-region")]).toEqual([true, false]);
    } finally {
      if (width) Object.defineProperty(window, "innerWidth", width);
      quiet.mockRestore();
    }
  }, 60_000);
});

/** Runs `body` with web storage that holds `stored` as the conversation list and then takes
 * only `limit` characters; the page's own storage is put back after, so the full one never
 * reaches later tests. */
async function withFullStore(stored: unknown[], limit: number, body: (quota: Storage) => void) {
  const { installQuotaStorage } = await import("../testing/quota-storage");
  const original = Object.getOwnPropertyDescriptor(window, "localStorage");
  const quota = installQuotaStorage(100_000);
  quota.setItem("cv.lang", "en");
  quota.setItem(threadsKey, JSON.stringify(stored));
  quota.limit = limit;
  Object.defineProperty(window, "localStorage", { value: quota, configurable: true });
  try {
    vi.useFakeTimers();
    body(quota);
  } finally {
    if (original) Object.defineProperty(window, "localStorage", original);
  }
}

describe("a full store", () => {
  test("older data is dropped to make the save fit, with one notice for the session", async () => {
    const now = Date.now();
    const big = (id: string, at: number): Thread => ({
      id,
      title: id,
      createdAt: at,
      updatedAt: at,
      agentId: "auto",
      modelId: "",
      messages: [{ id: id + "-m", role: "user", content: "x".repeat(3000), createdAt: at, agentId: "auto", modelId: "" }],
    });
    // Two large conversations no longer fit: the start-up write-back must shed the older one.
    await withFullStore([big("new", now), big("old", now - 1)], 5000, (quota) => {
      const { result } = renderHook(() => useAppController(), { wrapper });
      expect(result.current.threads).toHaveLength(2);
      // 500 ms of quiet, then the few short tasks that serialise the list before it is written.
      act(() => vi.advanceTimersByTime(600));
      expect(JSON.parse(quota.getItem(threadsKey)!).map((t: Thread) => t.id)).toEqual(["new"]);
      expect(result.current.storageNotice).toBe("Local storage is full: \u201cold\u201d could not be saved and will be gone once the app closes.");
      expect(result.current.threads).toHaveLength(2);
      // Told once: the next save drops it again without a word.
      act(() => result.current.dismissStorageNotice());
      act(() => result.current.selectThread("new"));
      act(() => vi.advanceTimersByTime(500));
      expect(result.current.storageNotice).toBe("");
    });
  });

  test("a conversation too large to store alone stays in memory, the others are stored, and the notice names it", async () => {
    const now = Date.now();
    const chat = (id: string, title: string, at: number, size: number): Thread => ({
      id,
      title,
      createdAt: at,
      updatedAt: at,
      agentId: "auto",
      modelId: "",
      messages: [
        {
          id: id + "-m",
          role: "user",
          content: "read these",
          createdAt: at,
          agentId: "auto",
          modelId: "",
          attachments: [{ kind: "text", id: id + "-a", name: "notes.txt", path: "notes.txt", content: "x".repeat(size) }],
        },
      ],
    });
    await withFullStore([chat("huge", "Trip notes", now, 9000), chat("a", "A", now - 1, 100), chat("b", "B", now - 2, 100)], 6000, (quota) => {
      const { result } = renderHook(() => useAppController(), { wrapper });
      act(() => vi.advanceTimersByTime(500));
      expect(JSON.parse(quota.getItem(threadsKey)!).map((t: Thread) => t.id)).toEqual(["a", "b"]);
      expect(result.current.threads.map((t) => t.id)).toEqual(["huge", "a", "b"]);
      expect(result.current.storageNotice).toBe("Too large to save on this device: \u201cTrip notes\u201d. Kept only until the app closes.");
      act(() => result.current.deleteThread("huge"));
      act(() => vi.advanceTimersByTime(500));
      expect(result.current.storageNotice).toBe("");
      expect(JSON.parse(quota.getItem(threadsKey)!).map((t: Thread) => t.id)).toEqual(["a", "b"]);
    });
  });
});

describe("what the store keeps and tells", () => {
  const chat = (n: number, at: number) => ({ id: "t" + n, title: "T" + n, createdAt: at, updatedAt: at, agentId: "auto", modelId: "", messages: [] });
  const storedIds = () => (JSON.parse(localStorage.getItem(threadsKey)!) as Thread[]).map((t) => t.id);

  test("a conversation opened every day but never written in is kept over the cap; the one left out is named once", () => {
    // t0 created last, t120 first and long ago.
    const long = Date.now() - 86_400_000;
    localStorage.setItem(threadsKey, JSON.stringify(Array.from({ length: 121 }, (_, n) => chat(n, long - n * 1000))));
    vi.useFakeTimers();
    const first = renderHook(() => useAppController(), { wrapper });
    act(() => first.result.current.selectThread("t120"));
    act(() => vi.advanceTimersByTime(500));
    expect(storedIds()).toContain("t120");
    expect(storedIds()).not.toContain("t119");
    expect(first.result.current.threads.find((t) => t.id === "t120")?.updatedAt).toBe(long - 120_000);
    expect(first.result.current.storageNotice).toBe(
      "Only the 120 most recently used chats are kept on this device: \u201cT119\u201d will be gone once the app closes.",
    );
    // Opened in turn, it is kept, and the notice names the one left out now.
    act(() => first.result.current.selectThread("t119"));
    act(() => vi.advanceTimersByTime(500));
    expect(first.result.current.storageNotice).toBe(
      "Only the 120 most recently used chats are kept on this device: \u201cT118\u201d will be gone once the app closes.",
    );
    act(() => first.result.current.dismissStorageNotice());
    act(() => first.result.current.selectThread("t3"));
    act(() => vi.advanceTimersByTime(500));
    expect(first.result.current.storageNotice).toBe("");
    first.unmount();

    // After a restart it is still there, and opening it again at start counts as use too.
    localStorage.setItem("cv.activeThread", "t120");
    const second = renderHook(() => useAppController(), { wrapper });
    expect(second.result.current.activeThread?.id).toBe("t120");
    act(() => vi.advanceTimersByTime(500));
    expect(storedIds()).toContain("t120");
  });

  test.each([
    ["without title or updatedAt", '[{"id":"a","messages":[],"createdAt":1}]'],
    ["with an open time", '[{"id":"a","createdAt":1,"messages":[],"openedAt":5}]'],
    ["with every field", '[{"id":"a","title":"A","createdAt":1,"updatedAt":2,"agentId":"auto","modelId":"m","messages":[]}]'],
  ])("a stored conversation %s is written back as it was", (_name, text) => {
    localStorage.setItem(threadsKey, text);
    vi.useFakeTimers();
    const writes = vi.spyOn(Storage.prototype, "setItem");
    renderHook(() => useAppController(), { wrapper });
    act(() => vi.advanceTimersByTime(500));
    const written = writes.mock.calls.filter(([key]) => key === threadsKey);
    writes.mockRestore();
    expect(written).toEqual([[threadsKey, text]]);
  });

  test("a field filled in at load is written once it holds something of the user's", () => {
    localStorage.setItem(threadsKey, '[{"id":"a","messages":[],"createdAt":1}]');
    vi.useFakeTimers();
    const { result } = renderHook(() => useAppController(), { wrapper });
    act(() => result.current.selectThread("a"));
    act(() => vi.advanceTimersByTime(500));
    const [stored] = JSON.parse(localStorage.getItem(threadsKey)!);
    expect(Object.keys(stored)).toEqual(["id", "messages", "createdAt", "openedAt"]);
  });

  test("an unreadable stored list is set aside, and the user is told where", () => {
    localStorage.setItem(threadsKey, '[{"id":"a",');
    vi.useFakeTimers();
    const { result } = renderHook(() => useAppController(), { wrapper });
    expect(result.current.threads).toEqual([]);
    act(() => vi.advanceTimersByTime(500));
    expect(localStorage.getItem("cv.threads.v1.unreadable")).toBe('[{"id":"a",');
    expect(result.current.storageNotice).toBe(
      "The saved chat list could not be read, so the list starts empty. Its text was kept aside in local storage under \u201ccv.threads.v1.unreadable\u201d.",
    );
  });

  test("images shed to fit the quota are named by their conversations", async () => {
    const pic = (id: string) => ({ kind: "image" as const, id, name: id + ".png", path: id + ".png", mime: "image/png", dataUrl: "data:image/png;base64," + "A".repeat(4000) });
    const withPic = (n: number) => ({
      ...chat(n, 1000 - n),
      messages: [{ id: "m" + n, role: "user", content: "look", createdAt: 1, agentId: "auto", modelId: "", attachments: [pic("p" + n)] }],
    });
    await withFullStore([withPic(1), chat(2, 998), withPic(3)], 6000, (quota) => {
      const { result } = renderHook(() => useAppController(), { wrapper });
      act(() => vi.advanceTimersByTime(500));
      expect(JSON.parse(quota.getItem(threadsKey)!).map((t: Thread) => t.id)).toEqual(["t1", "t2", "t3"]);
      expect(result.current.storageNotice).toBe(
        "Local storage is full: the images in \u201cT1\u201d, \u201cT3\u201d were not saved; after a restart only their names show.",
      );
    });
  });
});
