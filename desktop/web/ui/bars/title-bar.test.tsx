// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { installFakeHost, removeFakeHost } from "../../engine/testing/fake-host";
import { LanguageProvider } from "../lang/language";
import { chooseLang } from "../lang/translate";
import { TitleBar } from "./TitleBar";

afterEach(() => {
  cleanup();
  removeFakeHost();
});

function setup() {
  chooseLang("en");
  const host = installFakeHost((name) => (name === "plugin:window|is_maximized" ? false : null));
  const noop = () => {};
  render(
    <LanguageProvider>
      <TitleBar onNewChat={noop} onSettings={noop} onCheckUpdates={noop} onQuit={noop} />
    </LanguageProvider>,
  );
  fireEvent.click(screen.getByRole("button", { name: "App menu" }));
  expect(screen.queryByRole("menu")).not.toBeNull();
  return host;
}

describe("the title bar's menu", () => {
  it("a press on a window button while it is open only closes it", () => {
    const host = setup();
    const minimize = screen.getByRole("button", { name: "Minimize" });
    fireEvent.pointerDown(minimize);
    fireEvent.mouseDown(minimize);
    fireEvent.mouseUp(minimize);
    fireEvent.click(minimize, { detail: 1 });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(host.calls.map((c) => c.name)).not.toContain("plugin:window|minimize");
  });

  it("closes on Escape", () => {
    setup();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
