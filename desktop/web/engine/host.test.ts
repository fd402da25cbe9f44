import { afterEach, describe, expect, test } from "vitest";
import { callHostCommand, hostPlatform, inDesktopShell, listenAppEvent } from "./host";
import { installFakeHost, removeFakeHost } from "./testing/fake-host";

afterEach(() => removeFakeHost());

describe("host bridge", () => {
  test("is present only with the marker flag set", () => {
    expect(inDesktopShell()).toBe(false);
    const host = installFakeHost(() => null);
    expect(inDesktopShell()).toBe(true);
    host.isDesktop = false;
    expect(inDesktopShell()).toBe(false);
  });

  test("passes results through and rejects with the host's failure value unchanged", async () => {
    const host = installFakeHost((name, args) => {
      if (name === "fs_read") throw "File tidak ditemukan.";
      return { echoed: args };
    });
    host.platform = "linux";
    expect(await callHostCommand("skills_dir", { a: 1 })).toEqual({ echoed: { a: 1 } });
    await expect(callHostCommand("fs_read", { path: "x" })).rejects.toBe("File tidak ditemukan.");
    expect(hostPlatform()).toBe("linux");
  });

  test("outside the shell events are never heard and commands fail", async () => {
    const unlisten = await listenAppEvent("cv://menu", () => {});
    expect(typeof unlisten).toBe("function");
    await expect(callHostCommand("secret_get", { key: "session" })).rejects.toBe("Command secret_get not found");
  });
});

describe("app events", () => {
  test("handlers get the payload out of the bridge's {event, payload} envelope", async () => {
    const host = installFakeHost(() => null);
    const heard: unknown[] = [];
    const unlisten = await listenAppEvent("cv://menu", (payload) => heard.push(payload));
    host.emit("cv://menu", "new-chat");
    host.emit("cv://menu", { nested: true });
    unlisten();
    host.emit("cv://menu", "settings");
    expect(heard).toEqual(["new-chat", { nested: true }]);
  });
});
