// A stand-in for the desktop shell's bridge object, recording every invoke.
// `emit` delivers an event the way the bridge does: wrapped in {event, payload}.
import type { HostBridge, HostEventMessage } from "../host";

export interface FakeHost extends HostBridge {
  calls: { name: string; args: Record<string, unknown> | undefined }[];
  listeners: Map<string, Set<(message: HostEventMessage) => void>>;
  emit(event: string, payload: unknown): void;
}

export function installFakeHost(
  answer: (name: string, args: Record<string, unknown> | undefined) => unknown,
): FakeHost {
  const host: FakeHost = {
    isDesktop: true,
    platform: "windows",
    calls: [],
    listeners: new Map(),
    invoke(name, args) {
      host.calls.push({ name, args });
      try {
        return Promise.resolve(answer(name, args));
      } catch (failure) {
        // The bridge rejects with the failure value itself, not an Error.
        return Promise.reject(failure);
      }
    },
    listen(event, handler) {
      // Like the bridge: the handler is in place before the listen call resolves.
      let set = host.listeners.get(event);
      if (!set) host.listeners.set(event, (set = new Set()));
      set.add(handler);
      return Promise.resolve(() => {
        set.delete(handler);
      });
    },
    emit(event, payload) {
      for (const handler of [...(host.listeners.get(event) ?? [])]) handler({ event, payload });
    },
  };
  globalThis.__CORVANE_HOST__ = host;
  return host;
}

export function removeFakeHost(): void {
  delete globalThis.__CORVANE_HOST__;
}
