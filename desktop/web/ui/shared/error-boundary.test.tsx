// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { LanguageProvider } from "../lang/language";
import { chooseLang } from "../lang/translate";
import { ErrorBoundary } from "./ErrorBoundary";

afterEach(() => cleanup());

test("a part that fails to draw shows a short failure text and leaves its neighbours standing", () => {
  chooseLang("en");
  vi.spyOn(console, "error").mockImplementation(() => {});
  function Broken(): never {
    throw new Error("bad record");
  }
  render(
    <LanguageProvider>
      <ErrorBoundary className="topbar">
        <Broken />
      </ErrorBoundary>
      <p>still here</p>
    </LanguageProvider>,
  );
  expect(screen.getByRole("alert").textContent).toBe("This part could not be shown.");
  expect(screen.getByRole("alert").className).toBe("failure-text topbar");
  expect(screen.getByText("still here")).toBeTruthy();
});

test("a failed part draws again once what it shows changes, and not before", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  function Part({ id }: { id: string }) {
    if (id === "bad") throw new Error("bad record");
    return <p>{"showing " + id}</p>;
  }
  const view = (resetKey: string, id: string) => (
    <LanguageProvider>
      <ErrorBoundary resetKey={resetKey}>
        <Part id={id} />
      </ErrorBoundary>
    </LanguageProvider>
  );
  const { rerender } = render(view("a", "bad"));
  expect(screen.getByRole("alert")).toBeTruthy();
  rerender(view("a", "good"));
  expect(screen.getByRole("alert")).toBeTruthy();
  rerender(view("b", "good"));
  expect(screen.getByText("showing good")).toBeTruthy();
});
