// @vitest-environment jsdom
import { act, cleanup, render, renderHook, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, test, vi } from "vitest";
import { translate } from "../lang/translate";
import type { Translate } from "../shared/translate-type";
import { formatBytes } from "./format-bytes";
import { UpdateDialog, updatePercent } from "./UpdateDialog";
import type { UpdateFlowState } from "./update-types";
import { AUTO_CHECK_DELAY_MS, UPDATE_PROGRESS_EVENT, useUpdater } from "./useUpdater";

const t: Translate = (key, vars) => translate("en", key, vars);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete globalThis.__CORVANE_HOST__;
});

// A host whose answers the test settles by hand, with the progress listeners it was given.
// `slowUnlisten`: removals never take effect (as if still on their way to the host).
function scriptedHost(versionAnswer: string | Error = "0.2.0", { slowUnlisten = false } = {}) {
  const pending: { name: string; args: unknown; resolve(v: unknown): void; reject(e: unknown): void }[] = [];
  type Handler = Parameters<NonNullable<typeof globalThis.__CORVANE_HOST__>["listen"]>[1];
  const listeners = new Map<string, Handler[]>();
  globalThis.__CORVANE_HOST__ = {
    isDesktop: true,
    platform: "linux",
    invoke(name, args) {
      if (name === "plugin:app|version")
        return versionAnswer instanceof Error ? Promise.reject(versionAnswer.message) : Promise.resolve(versionAnswer);
      return new Promise((resolve, reject) => pending.push({ name, args, resolve, reject }));
    },
    listen(event, handler) {
      listeners.set(event, [...(listeners.get(event) ?? []), handler]);
      return Promise.resolve(() => {
        if (!slowUnlisten) listeners.set(event, (listeners.get(event) ?? []).filter((h) => h !== handler));
      });
    },
  };
  return {
    calls: () => pending.map((p) => p.name),
    async answer(name: string, value: unknown, ok = true) {
      const i = pending.findIndex((p) => p.name === name);
      if (i < 0) throw new Error(`no pending ${name}; pending: ${pending.map((p) => p.name)}`);
      const [call] = pending.splice(i, 1);
      await act(async () => (ok ? call.resolve(value) : call.reject(value)));
      return call.args;
    },
    async emit(event: string, data: Record<string, unknown>) {
      await act(async () => {
        for (const h of listeners.get(UPDATE_PROGRESS_EVENT) ?? []) h({ event: UPDATE_PROGRESS_EVENT, payload: { event, data } });
      });
    },
    listening: () => (listeners.get(UPDATE_PROGRESS_EVENT) ?? []).length,
  };
}

const flush = () => act(async () => {});

describe("formatBytes and the percentage", () => {
  test.each([
    [0, "0 MB"],
    [512, "1 KB"],
    [1, "1 KB"],
    [1536, "2 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [5_347_738, "5.1 MB"],
  ])("%d bytes -> %s", (n, text) => expect(formatBytes(n)).toBe(text));

  test.each([
    [0, 0, 0],
    [500, 0, 0],
    [1, 200, 1], // 0.5 % rounds half up
    [50, 100, 50],
    [300, 200, 100], // more than announced stays at 100
  ])("%d of %d -> %d %%", (p, total, pct) => expect(updatePercent(p, total)).toBe(pct));
});

function flow(over: Partial<UpdateFlowState>): UpdateFlowState {
  return {
    status: "idle", version: "", currentVersion: "0.2.0", notes: "", error: "", checkError: "", errorStage: null,
    progress: 0, total: 0, visible: true, check: vi.fn(), install: vi.fn(), dismiss: vi.fn(), ...over,
  };
}

describe("UpdateDialog", () => {
  test("draws nothing while hidden", () => {
    const { container } = render(<UpdateDialog updater={flow({ visible: false, status: "available" })} t={t} />);
    expect(container.innerHTML).toBe("");
  });

  test.each([
    [{ status: "available" as const, version: "0.3.0" }, "Update available", ["Later", "Download & install"]],
    [{ status: "latest" as const }, "You're on the latest version.", ["Close"]],
    [{ status: "error" as const, errorStage: "install" as const, error: "bad sig" }, "The update couldn't be installed.", ["Close", "Try again"]],
    [{ status: "error" as const, errorStage: "check" as const }, "Could not check for updates.", ["Close", "Try again"]],
    [{ status: "checking" as const }, "Checking for updates...", ["Close", "Checking for updates..."]],
    [{ status: "downloading" as const }, "Downloading update...", []],
    [{ status: "installing" as const }, "Preparing installation...", []],
  ])("%o: heading and buttons", (over, title, buttons) => {
    render(<UpdateDialog updater={flow(over)} t={t} />);
    expect(screen.getByRole("dialog", { name: title })).toBeTruthy();
    expect(screen.queryAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
  });

  test("available: versions, notes and the help line; the buttons call their operations", async () => {
    const u = flow({ status: "available", version: "0.3.0", notes: "Faster start" });
    const { container } = render(<UpdateDialog updater={u} t={t} />);
    expect(container.querySelector(".update-version")!.textContent).toBe("Current version 0.2.0 → 0.3.0");
    expect(container.querySelector(".update-notes")!.textContent).toBe("Release notesFaster start");
    expect(container.querySelector(".update-help")!.textContent).toContain("Version 0.3.0 is ready.");
    await userEvent.click(screen.getByText("Download & install"));
    await userEvent.click(screen.getByText("Later"));
    expect(u.install).toHaveBeenCalledTimes(1);
    expect(u.dismiss).toHaveBeenCalledTimes(1);
  });

  test.each([
    [{ status: "downloading" as const, progress: 2_621_440, total: 5_242_880 }, "50% · 2.5 MB / 5.0 MB", "50%"],
    [{ status: "downloading" as const, progress: 3000, total: 0 }, "3 KB", "0%"],
    [{ status: "downloading" as const, progress: 900, total: 600 }, "100% · 1 KB / 1 KB", "100%"],
    [{ status: "installing" as const, progress: 10, total: 100 }, "Preparing installation...", "100%"],
  ])("progress %o", (over, label, width) => {
    const { container } = render(<UpdateDialog updater={flow(over)} t={t} />);
    expect(container.querySelector(".update-pct")!.textContent).toBe(label);
    expect((container.querySelector(".update-bar-fill") as HTMLElement).style.width).toBe(width);
  });

  test("the backdrop dismisses unless busy; presses inside never do", async () => {
    for (const [status, times] of [["available", 1], ["downloading", 0], ["installing", 0]] as const) {
      const u = flow({ status });
      const { container, unmount } = render(<UpdateDialog updater={u} t={t} />);
      await userEvent.pointer({ keys: "[MouseLeft]", target: container.querySelector(".update-dialog")! });
      await userEvent.pointer({ keys: "[MouseLeft]", target: container.querySelector(".modal-backdrop")! });
      expect(u.dismiss).toHaveBeenCalledTimes(times);
      unmount();
    }
  });

  test.each([
    ["latest", 1],
    ["error", 1],
    ["downloading", 0],
    ["installing", 0],
  ] as const)("Escape over a %s dialog dismisses it %i times", async (status, times) => {
    const u = flow({ status });
    render(<UpdateDialog updater={u} t={t} />);
    await userEvent.keyboard("{Escape}");
    expect(u.dismiss).toHaveBeenCalledTimes(times);
  });

  // The texts under the heading, in order: an install's failure says why itself; a check's
  // failure gives the hint and then, when the host said why, the reason beneath it.
  test.each([
    ["a refused signature", { errorStage: "install" as const, error: "the update's signature does not match the downloaded file" },
      ["the update's signature does not match the downloaded file"]],
    ["a failed download", { errorStage: "install" as const, error: "the download failed: request to https://u.test/f failed: timeout" },
      ["the download failed: request to https://u.test/f failed: timeout"]],
    ["a build without an update key", { errorStage: "check" as const, checkError: "this build has no update key" },
      ["Check your internet connection and try again.", "this build has no update key"]],
    ["a feed that did not answer", { errorStage: "check" as const, checkError: "the update check failed: the server answered 503 for https://u.test/latest.json" },
      ["Check your internet connection and try again.", "the update check failed: the server answered 503 for https://u.test/latest.json"]],
    ["a check without a reason", { errorStage: "check" as const }, ["Check your internet connection and try again."]],
  ])("%s: the dialog's texts; Retry checks again", async (_case, over, lines) => {
    const u = flow({ status: "error", ...over });
    const { container } = render(<UpdateDialog updater={u} t={t} />);
    const copy = [...container.querySelectorAll(".update-copy > p")].map((p) => p.textContent);
    expect(copy).toEqual(lines);
    await userEvent.click(screen.getByText("Try again"));
    expect(u.check).toHaveBeenCalledWith(true);
  });
});

describe("useUpdater", () => {
  test("outside the desktop shell nothing happens", () => {
    const { result } = renderHook(() => useUpdater(true));
    act(() => result.current.check(true));
    expect(result.current.status).toBe("idle");
    expect(result.current.visible).toBe(false);
  });

  test("the automatic check runs 5 s after the first ready, once; a failed one shows nothing", async () => {
    vi.useFakeTimers();
    const host = scriptedHost();
    const { result, rerender } = renderHook(({ ready }) => useUpdater(ready), { initialProps: { ready: false } });
    await flush();
    expect(result.current.currentVersion).toBe("0.2.0");
    rerender({ ready: true });
    await act(async () => vi.advanceTimersByTime(AUTO_CHECK_DELAY_MS - 1));
    expect(host.calls()).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    expect(host.calls()).toEqual(["plugin:updater|check"]);
    expect(result.current.visible).toBe(false);
    await host.answer("plugin:updater|check", "network down", false);
    expect(result.current).toMatchObject({ status: "error", errorStage: "check", error: "", checkError: "network down", visible: false });

    rerender({ ready: false });
    rerender({ ready: true });
    await act(async () => vi.advanceTimersByTime(AUTO_CHECK_DELAY_MS * 2));
    expect(host.calls()).toEqual([]);
  });

  test("an automatic check that finds an update opens the dialog; one that finds none only sets latest", async () => {
    vi.useFakeTimers();
    const host = scriptedHost();
    const { result } = renderHook(() => useUpdater(true));
    await act(async () => vi.advanceTimersByTime(AUTO_CHECK_DELAY_MS));
    await host.answer("plugin:updater|check", null);
    expect(result.current).toMatchObject({ status: "latest", visible: false });
    act(() => result.current.check(false));
    await host.answer("plugin:updater|check", { rid: 1, version: "0.3.0", body: null });
    expect(result.current).toMatchObject({ status: "available", version: "0.3.0", notes: "", visible: true });
  });

  test("one check at a time; dismissing during a manual check hides it until an update is found", async () => {
    const host = scriptedHost();
    const { result } = renderHook(() => useUpdater(false));
    act(() => result.current.check(true));
    expect(result.current).toMatchObject({ status: "checking", visible: true });
    act(() => result.current.dismiss());
    act(() => result.current.check(true));
    expect(host.calls()).toEqual(["plugin:updater|check"]);
    expect(result.current.visible).toBe(false);
    await host.answer("plugin:updater|check", { rid: 7, version: "0.3.0", body: "Notes" });
    expect(result.current).toMatchObject({ status: "available", notes: "Notes", visible: true });
  });

  test("install: listens first, counts every chunk, installs, then restarts", async () => {
    const host = scriptedHost();
    const beforeRestart = vi.fn();
    const { result } = renderHook(() => useUpdater(false, { beforeRestart }));
    act(() => result.current.check(true));
    await host.answer("plugin:updater|check", { rid: 7, version: "0.3.0" });
    act(() => result.current.install());
    expect(result.current).toMatchObject({ status: "downloading", progress: 0, total: 0 });
    await flush();
    expect(host.listening()).toBe(1);
    await host.emit("Started", { contentLength: 1000 });
    await host.emit("Progress", { chunkLength: 400 });
    await host.emit("Progress", { chunkLength: 400 });
    expect(result.current).toMatchObject({ status: "downloading", progress: 800, total: 1000 });

    // Neither a second install nor a check interrupts it.
    act(() => result.current.install());
    act(() => result.current.check(true));
    expect(host.calls()).toEqual(["plugin:updater|download_and_install"]);

    await host.emit("Finished", {});
    expect(result.current.status).toBe("installing");
    expect(await host.answer("plugin:updater|download_and_install", null)).toEqual({ rid: 7 });
    expect(beforeRestart).toHaveBeenCalledTimes(1);
    expect(host.calls()).toEqual(["plugin:process|restart"]);
    expect(host.listening()).toBe(0);
  });

  test("a failed install shows its text; late events change nothing; retry runs a new check", async () => {
    const host = scriptedHost("0.2.0", { slowUnlisten: true });
    const { result } = renderHook(() => useUpdater(false));
    act(() => result.current.check(false));
    await host.answer("plugin:updater|check", { rid: 3, version: "0.3.0" });
    act(() => result.current.install());
    await flush();
    await host.emit("Started", { contentLength: null });
    await host.answer("plugin:updater|download_and_install", "the signed file is not version 0.3.0", false);
    expect(result.current).toMatchObject({
      status: "error",
      errorStage: "install",
      error: "the signed file is not version 0.3.0",
      visible: true,
    });
    // Progress events that were still on their way.
    await host.emit("Progress", { chunkLength: 10 });
    await host.emit("Finished", {});
    expect(result.current).toMatchObject({ status: "error", progress: 0 });

    act(() => result.current.check(true));
    expect(host.calls()).toEqual(["plugin:updater|check"]);
    expect(result.current).toMatchObject({ status: "checking", error: "", errorStage: null });
    // A check that fails says why; the next one starts without the old reason.
    await host.answer("plugin:updater|check", new Error("this build has no update key"), false);
    expect(result.current).toMatchObject({ status: "error", errorStage: "check", error: "", checkError: "this build has no update key" });
    act(() => result.current.check(true));
    expect(result.current).toMatchObject({ status: "checking", checkError: "" });
  });
});
