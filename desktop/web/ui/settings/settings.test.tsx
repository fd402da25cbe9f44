// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { chooseLang, translate } from "../lang/translate";
import type { Translate } from "../shared/translate-type";
import { SettingsModal, type SettingsModalProps } from "./SettingsModal";

const t: Translate = (key, vars) => translate("en", key, vars);

beforeEach(() => {
  chooseLang("en"); // the balance's number format follows the interface language
});
afterEach(cleanup);

function props(over: Partial<SettingsModalProps> = {}): SettingsModalProps {
  return {
    open: true,
    onClose: vi.fn(),
    user: { id: "u1", email: "abby@example.com", name: null },
    me: { plan: { name: "Pro" }, available_milli: 12_500 },
    baseUrl: "https://api.corvane.studio",
    skillsDir: "/home/a/.local/share/com.corvane.studio/skills",
    appVersion: "0.2.0",
    updateStatus: "idle",
    updateError: "",
    updateCheckError: "",
    onCheckUpdates: vi.fn(),
    onSignOut: vi.fn(),
    onServerChange: vi.fn(async () => null),
    onClearThreads: vi.fn(),
    t,
    confirm: vi.fn(async () => true),
    desktop: false,
    launchAtLogin: false,
    onLaunchAtLoginChange: vi.fn(),
    closeToTray: false,
    onCloseToTrayChange: vi.fn(),
    onOpenSkills: vi.fn(),
    ...over,
  };
}

describe("SettingsModal rows", () => {
  test("account: initials from the email, fallback name, plan, balance and device", () => {
    const { container } = render(<SettingsModal {...props()} />);
    expect(container.querySelector(".account-avatar")!.textContent).toBe("AB");
    expect(container.querySelector(".settings-account-name")!.textContent).toBe("Corvane userabby@example.com");
    expect(container.querySelector(".badge")!.textContent).toBe("Pro");
    const values = [...container.querySelectorAll(".settings-value")].map((v) => v.textContent);
    expect(values).toEqual(["12.5 credits", "Windows · active"]);
  });

  test("no account and no email: dashes; no version: an em dash and the bare footer", () => {
    const { container } = render(
      <SettingsModal {...props({ me: null, user: { id: "", email: "", name: null }, appVersion: "" })} />,
    );
    expect(container.querySelector(".badge")!.textContent).toBe("-");
    expect([...container.querySelectorAll(".settings-value")].map((v) => v.textContent)).toEqual(["-", "-"]);
    expect(screen.getByText("Version —")).toBeTruthy();
    expect(container.querySelector(".settings-footer span")!.textContent).toBe("Corvane Studio ");
  });

  test.each([
    ["no balance", { plan: { name: "Pro" } }],
    ["a balance that is text", { plan: null, available_milli: "lots" }],
    ["a balance that is not a number", { plan: null, available_milli: NaN }],
    ["an endless balance", { plan: null, available_milli: Infinity }],
  ])("an account with %s shows a dash, never 0 or NaN credits", (_name, me) => {
    const { container } = render(<SettingsModal {...props({ me: me as SettingsModalProps["me"] })} />);
    expect(container.querySelector(".settings-value")!.textContent).toBe("-");
  });

  test("outside the desktop shell: no Desktop section; the open-folder button asks the controller", async () => {
    const p = props();
    render(<SettingsModal {...p} />);
    expect(screen.queryByText("Desktop")).toBeNull();
    expect(screen.queryAllByRole("switch")).toEqual([]);
    await userEvent.click(screen.getByText("Open skills folder"));
    expect(p.onOpenSkills).toHaveBeenCalledTimes(1);
  });

  // The reason of a failed check shows beneath the note; an install's failure is its own note.
  test.each([
    ["idle", "", "", "Check for updates", null, null],
    ["checking", "", "", "Checking for updates...", null, null],
    ["latest", "", "", "Check for updates", "You're on the latest version.", null],
    ["error", "", "", "Check for updates", "Could not check for updates.", null],
    ["error", "", "this build has no update key", "Check for updates", "Could not check for updates.", "this build has no update key"],
    ["error", "the update's signature does not match", "", "Check for updates", "the update's signature does not match", null],
  ] as const)("updates row while %s (%s%s)", async (status, error, checkError, button, note, reason) => {
    const p = props({ updateStatus: status, updateError: error, updateCheckError: checkError });
    const { container } = render(<SettingsModal {...p} />);
    const check = screen.getByText(button).closest("button")!;
    expect(check.disabled).toBe(status === "checking");
    expect(container.querySelector(".settings-note")?.textContent ?? null).toBe(note);
    expect(container.querySelector(".settings-reason")?.textContent ?? null).toBe(reason);
    await userEvent.click(check);
    expect(p.onCheckUpdates).toHaveBeenCalledTimes(status === "checking" ? 0 : 1);
  });

  test("closing: the button and a backdrop press close, a press inside does not; closed draws nothing", async () => {
    const p = props();
    const { container, rerender } = render(<SettingsModal {...p} />);
    await userEvent.pointer({ keys: "[MouseLeft]", target: container.querySelector(".modal")! });
    expect(p.onClose).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    await userEvent.pointer({ keys: "[MouseLeft]", target: container.querySelector(".modal-backdrop")! });
    expect(p.onClose).toHaveBeenCalledTimes(2);
    rerender(<SettingsModal {...p} open={false} />);
    expect(container.innerHTML).toBe("");
  });
});

describe("SettingsModal server and confirms", () => {
  test("Save is enabled only for a different, non-blank address; a trailing slash counts", async () => {
    render(<SettingsModal {...props()} />);
    const field = screen.getByRole("textbox", { name: "Server" });
    const save = screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    await userEvent.clear(field);
    await userEvent.type(field, "   ");
    expect(save.disabled).toBe(true);
    await userEvent.clear(field);
    await userEvent.type(field, "https://api.corvane.studio/");
    expect(save.disabled).toBe(false);
  });

  test("a cancelled confirm keeps the typed address; a confirmed one saves the trimmed text; a failure shows under the field", async () => {
    const confirm = vi.fn(async () => false);
    const onServerChange = vi.fn(async () => "The server could not be reached.");
    const p = props({ confirm, onServerChange });
    const { rerender } = render(<SettingsModal {...p} />);
    const field = screen.getByRole("textbox", { name: "Server" }) as HTMLInputElement;
    await userEvent.clear(field);
    await userEvent.type(field, "  http://127.0.0.1:9000  ");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(confirm).toHaveBeenCalledWith({
      title: "Change the server and sign out on this device?",
      body: "This device will sign out and you'll need to connect it to the new server again.",
      confirmLabel: "Save",
      tone: "warning",
    });
    expect(onServerChange).not.toHaveBeenCalled();
    expect(field.value).toBe("  http://127.0.0.1:9000  ");

    // Closing and reopening keeps what was typed.
    rerender(<SettingsModal {...p} open={false} />);
    rerender(<SettingsModal {...p} open={true} />);
    expect((screen.getByRole("textbox", { name: "Server" }) as HTMLInputElement).value).toBe("  http://127.0.0.1:9000  ");

    confirm.mockResolvedValue(true);
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onServerChange).toHaveBeenCalledWith("http://127.0.0.1:9000");
    expect(screen.getByRole("alert").textContent).toBe("The server could not be reached.");
  });

  test("delete all chats asks first, as a danger", async () => {
    const confirm = vi.fn(async () => false);
    const p = props({ confirm });
    render(<SettingsModal {...p} />);
    await userEvent.click(screen.getByText("Delete all chats"));
    expect(confirm).toHaveBeenCalledWith({
      title: "Delete all chats on this device?",
      body: "All local chats will be deleted. This can't be undone.",
      confirmLabel: "Delete",
      danger: true,
    });
    expect(p.onClearThreads).not.toHaveBeenCalled();
    confirm.mockResolvedValue(true);
    await userEvent.click(screen.getByText("Delete all chats"));
    expect(p.onClearThreads).toHaveBeenCalledTimes(1);
  });
});

// What the switches do with the host is the controller's (controller.test.tsx): the
// dialog shows the values it is given and asks for the flipped one.
describe("SettingsModal desktop switches", () => {
  test.each([
    [false, false],
    [true, false],
    [false, true],
    [true, true],
  ])("launch at login %j and close to tray %j show as given, and a press asks for the other value", async (login, tray) => {
    const p = props({ desktop: true, launchAtLogin: login, closeToTray: tray });
    render(<SettingsModal {...p} />);
    const switches = screen.getAllByRole("switch");
    expect(switches.map((s) => s.getAttribute("aria-checked"))).toEqual([String(login), String(tray)]);
    expect(switches.map((s) => s.className)).toEqual(
      [login, tray].map((on) => (on ? "setting-toggle is-on" : "setting-toggle")),
    );
    await userEvent.click(switches[0]);
    await userEvent.click(switches[1]);
    expect(p.onLaunchAtLoginChange).toHaveBeenCalledWith(!login);
    expect(p.onCloseToTrayChange).toHaveBeenCalledWith(!tray);
    // The dialog keeps no copy: until the controller's value changes, the switches stay.
    expect(switches.map((s) => s.getAttribute("aria-checked"))).toEqual([String(login), String(tray)]);
  });
});
