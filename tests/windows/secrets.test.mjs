// The credential commands against Wine's Credential Manager.
import { test } from "node:test";
import assert from "node:assert/strict";
import { invoke } from "./wine-check.mjs";

test("secret_set, secret_get and secret_delete keep one value per key", async () => {
  const keys = [
    { key: "session", value: '{"accessToken":"a","deviceId":"d"}' },
    { key: "kunci Ωж", value: "nilai 😀 é" },
    { key: "empty", value: "" },
  ];
  for (const { key, value } of keys) {
    assert.deepEqual(await invoke("secret_set", { key, value }), { ok: true, value: null }, key);
    assert.deepEqual(await invoke("secret_get", { key }), { ok: true, value }, key);
  }
  // Writing again replaces the value as a whole.
  await invoke("secret_set", { key: "session", value: "second" });
  assert.deepEqual(await invoke("secret_get", { key: "session" }), { ok: true, value: "second" });

  for (const { key } of keys) {
    assert.deepEqual(await invoke("secret_delete", { key }), { ok: true, value: null }, key);
    assert.deepEqual(await invoke("secret_get", { key }), { ok: true, value: null }, key);
  }
  // Removing what is not there counts as removed.
  assert.deepEqual(await invoke("secret_delete", { key: "never-set" }), { ok: true, value: null });
});
