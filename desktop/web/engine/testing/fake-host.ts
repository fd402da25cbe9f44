// A stand-in for the desktop shell's bridge object, recording every invoke.
import type { HostBridge } from "../host";

export interface FakeHost extends HostBridge {
  calls: { name: string; args: Record<string, unknown> | undefined }[];
}

export function installFakeHost(
  answer: (name: string, args: Record<string, unknown> | undefined) => unknown,
): FakeHost {
  const host: FakeHost = {
    isDesktop: true,
    platform: "windows",
    calls: [],
    invoke(name, args) {
      host.calls.push({ name, args });
      try {
        return Promise.resolve(answer(name, args));
      } catch (failure) {
        // The bridge rejects with the failure value itself, not an Error.
        return Promise.reject(failure);
      }
    },
    listen: () => Promise.resolve(() => {}),
  };
  globalThis.__CORVANE_HOST__ = host;
  return host;
}

export function removeFakeHost(): void {
  delete globalThis.__CORVANE_HOST__;
}
