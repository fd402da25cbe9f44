// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { DeviceCode, PollResult } from "../../engine/service/device-sign-in";
import { LanguageProvider } from "../lang/language";
import { chooseLang } from "../lang/translate";
import { formatRemaining } from "../sign-in/sign-in-helpers";

// The screen's timing with the controller's sign-in flow is under test here; the protocol
// itself is tested in the engine.
const engine = vi.hoisted(() => ({
  polls: [] as { resolve(result: PollResult): void; reject(error: unknown): void; signal?: AbortSignal }[],
  start: vi.fn<() => Promise<DeviceCode>>(),
  opened: [] as string[],
  open: vi.fn<(url: string) => Promise<void>>(),
  addresses: [] as string[],
}));
vi.mock("../../engine/service/device-sign-in", () => ({
  createDeviceSignIn: (address: string) => {
    engine.addresses.push(address);
    return {
      baseUrl: address,
      verifier: "",
      userCode: "",
      start: engine.start,
      poll: (_code: DeviceCode, signal?: AbortSignal) =>
        new Promise<PollResult>((resolve, reject) => engine.polls.push({ resolve, reject, signal })),
    };
  },
  openInBrowser: (url: string) => {
    engine.opened.push(url);
    return engine.open(url);
  },
}));
const { SignInScreen } = await import("../sign-in/SignInScreen");
const { useDeviceSignIn } = await import("./useDeviceSignIn");

const code = (msLeft: number): DeviceCode => ({
  userCode: "WDJB-MJHT",
  verificationUrl: "http://127.0.0.1:1/device?code=WDJB-MJHT",
  expiresAt: new Date(Date.now() + msLeft).toISOString(),
  verifier: "v",
});
const session = { accessToken: "a", refreshToken: "r", deviceId: "d" };

beforeEach(() => {
  localStorage.clear();
  chooseLang("en");
  vi.useFakeTimers({ shouldAdvanceTime: false });
  engine.polls.length = 0;
  engine.opened.length = 0;
  engine.addresses.length = 0;
  engine.start.mockReset();
  engine.open.mockReset();
  engine.open.mockResolvedValue(undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function renderScreen(notice = "", initial = "http://127.0.0.1:1") {
  const onLogin = vi.fn();
  function Screen() {
    return <SignInScreen initialBaseUrl={initial} notice={notice} flow={useDeviceSignIn(onLogin)} />;
  }
  render(
    <LanguageProvider>
      <Screen />
    </LanguageProvider>,
  );
  return onLogin;
}

async function startWith(text: string) {
  fireEvent.change(screen.getByPlaceholderText("https://api.corvane.studio"), { target: { value: text } });
  await act(async () => fireEvent.click(screen.getByRole("button", { name: /Sign in with browser/ })));
}

describe("sign-in screen", () => {
  test.each([
    [61_500, "1:01"],
    [3_600_000, "60:00"],
    [-5, "0:00"],
  ])("formatRemaining with %i ms left is %s", (ms, text) => {
    expect(formatRemaining(new Date(Date.now() + ms).toISOString())).toBe(text);
  });

  test("a blank server keeps the button disabled; the start stores the trimmed address even when it fails", async () => {
    renderScreen("Your device session expired. Please sign in again.");
    expect(screen.getByText("Your device session expired. Please sign in again.")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("https://api.corvane.studio"), { target: { value: "   " } });
    expect((screen.getByRole("button", { name: /Sign in with browser/ }) as HTMLButtonElement).disabled).toBe(true);
    engine.start.mockRejectedValue(new Error("Request failed (500)."));
    await startWith("  http://127.0.0.1:1/base/// ");
    expect(localStorage.getItem("cv.baseUrl")).toBe("http://127.0.0.1:1/base");
    expect(screen.getByText("http://127.0.0.1:1/base")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Start again" }));
    expect(screen.getByText("Your device session expired. Please sign in again.")).toBeTruthy();
  });

  test("polls at once and every 2.8 s; two ok answers log in once, with the server text of the start", async () => {
    engine.start.mockResolvedValue(code(600_000));
    const onLogin = renderScreen();
    await startWith(" http://127.0.0.1:1/ ");
    expect(engine.opened).toEqual(["http://127.0.0.1:1/device?code=WDJB-MJHT"]);
    expect(engine.polls).toHaveLength(1);
    act(() => vi.advanceTimersByTime(2799));
    expect(engine.polls).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(engine.polls).toHaveLength(2);
    expect(screen.getByText("Waiting for approval")).toBeTruthy();
    expect(screen.getByText("9:57")).toBeTruthy();
    await act(async () => {
      engine.polls[0].resolve({ status: "ok", session });
      engine.polls[1].resolve({ status: "ok", session });
    });
    expect(onLogin).toHaveBeenCalledTimes(1);
    expect(onLogin).toHaveBeenCalledWith(session, " http://127.0.0.1:1/ ");
  });

  test("after Start again, late answers of the old attempt change nothing", async () => {
    engine.start.mockResolvedValue(code(600_000));
    const onLogin = renderScreen();
    await startWith("http://127.0.0.1:1");
    fireEvent.click(screen.getByRole("button", { name: "Start again" }));
    await act(async () => {
      engine.polls[0].resolve({ status: "error", message: "Denied", code: "denied" });
    });
    expect(screen.getByText("Connect this device")).toBeTruthy();
    expect(screen.queryByText("Denied")).toBeNull();
    expect(onLogin).not.toHaveBeenCalled();
  });

  test("each poll times out after 10 s, and an answer after that counts as failed", async () => {
    engine.start.mockResolvedValue(code(600_000));
    const onLogin = renderScreen();
    await startWith("http://127.0.0.1:1");
    act(() => vi.advanceTimersByTime(9_999));
    expect(engine.polls[0].signal!.aborted).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(engine.polls[0].signal!.aborted).toBe(true);
    await act(async () => engine.polls[0].resolve({ status: "ok", session }));
    expect(onLogin).not.toHaveBeenCalled();
    expect(screen.getByText("Waiting for approval")).toBeTruthy();
    await act(async () => engine.polls.at(-1)!.resolve({ status: "ok", session }));
    expect(onLogin).toHaveBeenCalledTimes(1);
  });

  test("an expired code shows the expiry text while polls go on; an error answer ends polling", async () => {
    engine.start.mockResolvedValue(code(3_000));
    renderScreen();
    await startWith("http://127.0.0.1:1");
    act(() => vi.advanceTimersByTime(3_000));
    expect(screen.getByText("Code expired. Start again.")).toBeTruthy();
    const sent = engine.polls.length;
    act(() => vi.advanceTimersByTime(2_800));
    expect(engine.polls.length).toBe(sent + 1);
    await act(async () => engine.polls.at(-1)!.resolve({ status: "error", message: "Code expired", code: "expired" }));
    act(() => vi.advanceTimersByTime(10_000));
    expect(engine.polls.length).toBe(sent + 1);
    expect(screen.getByText("Code expired")).toBeTruthy();
  });

  test("a browser that cannot be opened keeps the code and polling, shows the address, and an approval still signs in", async () => {
    let failOpen: (failure: unknown) => void = () => {};
    engine.open.mockImplementation(() => new Promise((_resolve, reject) => (failOpen = reject)));
    engine.start.mockResolvedValue(code(600_000));
    const onLogin = renderScreen();
    await startWith("http://127.0.0.1:1");
    expect(engine.polls).toHaveLength(1);
    // The host refuses with a plain text, as the bridge does.
    await act(async () => failOpen("no handler for http"));
    const block = document.querySelector(".browser-failed")!;
    expect(block.querySelector(".verification-url")!.textContent).toBe("http://127.0.0.1:1/device?code=WDJB-MJHT");
    expect(screen.getByText("WDJB-MJHT")).toBeTruthy();
    // One word on the browser: no "is open" beside it, and no claim that sign-in did not start.
    const card = document.querySelector(".login-card")!.textContent!;
    expect(card).toContain("Your browser could not be opened.");
    expect(card).not.toContain("Your browser is open.");
    expect(card).not.toContain("Could not start sign-in.");

    // Answers to the poll sent before the browser failed leave the error as it is.
    await act(async () => engine.polls[0].reject(new TypeError("Failed to fetch")));
    act(() => vi.advanceTimersByTime(2_800));
    expect(engine.polls).toHaveLength(2);
    await act(async () => engine.polls[1].resolve({ status: "pending" }));
    expect(document.querySelector(".browser-failed")!.textContent).toContain("http://127.0.0.1:1/device?code=WDJB-MJHT");
    expect(screen.getByText("Waiting for approval")).toBeTruthy();

    act(() => vi.advanceTimersByTime(2_800));
    await act(async () => engine.polls[2].resolve({ status: "ok", session }));
    expect(onLogin).toHaveBeenCalledTimes(1);
  });

  // Every way an attempt ends short of a session: the card says why once, drops the dead code
  // and the browser's instructions, and offers only the way back.
  test.each([
    ["a refused start", "Request failed (500).", async () => {
      engine.start.mockRejectedValue(new Error("Request failed (500)."));
      await startWith("http://127.0.0.1:1");
    }],
    ["a start that fails without an error object", "Could not start sign-in.", async () => {
      engine.start.mockRejectedValue("refused");
      await startWith("http://127.0.0.1:1");
    }],
    ["a refused code", "Access denied", async () => {
      engine.start.mockResolvedValue(code(600_000));
      await startWith("http://127.0.0.1:1");
      await act(async () => engine.polls[0].resolve({ status: "error", message: "Access denied", code: "denied" }));
    }],
    ["a refused code after the browser failed", "Access denied", async () => {
      engine.open.mockRejectedValue("no handler for http");
      engine.start.mockResolvedValue(code(600_000));
      await startWith("http://127.0.0.1:1");
      await act(async () => engine.polls[0].resolve({ status: "error", message: "Access denied", code: "denied" }));
    }],
    ["an expired code refused", "Code expired", async () => {
      engine.start.mockResolvedValue(code(3_000));
      await startWith("http://127.0.0.1:1");
      act(() => vi.advanceTimersByTime(3_000));
      await act(async () => engine.polls.at(-1)!.resolve({ status: "error", message: "Code expired", code: "expired" }));
    }],
  ])("%s shows its reason once, without the dead code, and Start again leads back", async (_case, reason, attempt) => {
    renderScreen();
    await attempt();
    const polls = engine.polls.length;
    act(() => vi.advanceTimersByTime(10_000));
    expect(engine.polls).toHaveLength(polls);

    const card = document.querySelector(".login-card")!.textContent!;
    expect(card.split(reason)).toHaveLength(2);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Sign-in did not finish");
    for (const gone of ["WDJB-MJHT", "----", "Approve in your browser", "Your browser", "Waiting for approval", "Code expired. Start again."]) {
      expect(card, gone).not.toContain(gone);
    }
    expect(screen.queryByRole("button", { name: /Open browser/ })).toBeNull();
    expect(document.querySelector(".browser-failed")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Start again" }));
    expect(screen.getByText("Connect this device")).toBeTruthy();
  });
});
