// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { LanguageProvider } from "../lang/language";
import { chooseLang } from "../lang/translate";
import { TitleBar, type TitleBarProps } from "./TitleBar";

afterEach(cleanup);

function titleBar(over: Partial<TitleBarProps> = {}): TitleBarProps {
  chooseLang("en");
  const props: TitleBarProps = {
    desktop: true,
    maximized: false,
    onMinimize: vi.fn(),
    onToggleMaximize: vi.fn(),
    onClose: vi.fn(),
    onNewChat: vi.fn(),
    onSettings: vi.fn(),
    onCheckUpdates: vi.fn(),
    onQuit: vi.fn(),
    ...over,
  };
  render(
    <LanguageProvider>
      <TitleBar {...props} />
    </LanguageProvider>,
  );
  return props;
}

function openMenu() {
  fireEvent.click(screen.getByRole("button", { name: "App menu" }));
  expect(screen.queryByRole("menu")).not.toBeNull();
}

describe("the title bar's menu", () => {
  it("a press on a window button while it is open only closes it", () => {
    const props = titleBar();
    openMenu();
    const minimize = screen.getByRole("button", { name: "Minimize" });
    fireEvent.pointerDown(minimize);
    fireEvent.mouseDown(minimize);
    fireEvent.mouseUp(minimize);
    fireEvent.click(minimize, { detail: 1 });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(props.onMinimize).not.toHaveBeenCalled();
  });

  it("closes on Escape", () => {
    titleBar();
    openMenu();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("the window buttons", () => {
  it.each([
    [false, "Maximize", "titlebar"],
    [true, "Restore", "titlebar is-maximized"],
  ])("maximized %j: the middle button reads %j and the bar is %j; each button asks its command", (maximized, middle, barClass) => {
    const props = titleBar({ maximized });
    expect(document.querySelector("header")!.className).toBe(barClass);
    fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
    fireEvent.click(screen.getByRole("button", { name: middle }));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect([props.onMinimize, props.onToggleMaximize, props.onClose].map((f) => vi.mocked(f).mock.calls.length)).toEqual([1, 1, 1]);
  });

  it("outside the desktop shell neither the menu nor the window buttons show", () => {
    titleBar({ desktop: false });
    expect(screen.queryAllByRole("button")).toEqual([]);
  });
});
