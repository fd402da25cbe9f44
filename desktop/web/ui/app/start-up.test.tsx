// @vitest-environment jsdom
// Start-up asks the keyring for the session before it reads the stored conversations, so a
// long history is read while the keyring answers rather than before it is asked.
import { afterEach, expect, test, vi } from "vitest";
import { installFakeHost, removeFakeHost } from "../../engine/testing/fake-host";
import { threadsKey } from "./thread-store";

afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

test("the session is asked for before the stored conversations are read", async () => {
  const order: string[] = [];
  installFakeHost((name) => {
    order.push(name);
    return null;
  });
  const read = Storage.prototype.getItem;
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(function (this: Storage, key: string) {
    if (key === threadsKey) order.push("read the stored conversations");
    return read.call(this, key);
  });
  document.body.innerHTML = `<div id="root"></div>`;
  await import("../main");
  await vi.waitFor(() => expect(order).toContain("read the stored conversations"));
  expect(order[0]).toMatch(/secret/);
  expect(order.indexOf("read the stored conversations")).toBeGreaterThan(0);
  // Importing the whole interface is slow on a busy machine; the verdict is the order.
}, 120_000);
