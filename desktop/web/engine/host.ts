// The page side of the desktop host bridge. The shell injects
// `window.__CORVANE_HOST__` before any page script runs; its absence means the
// interface runs in a plain browser (development, tests).

export type HostPlatform = "linux" | "windows";
export type Unlisten = () => void;

/** What the bridge hands a listener: the event's name and its payload. */
export interface HostEventMessage {
  event: string;
  payload: unknown;
}

export interface HostBridge {
  isDesktop: boolean;
  platform: HostPlatform;
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: HostEventMessage) => void): Promise<Unlisten>;
}

declare global {
  // A global declared with `var` is what makes it a property of globalThis.
  var __CORVANE_HOST__: HostBridge | undefined;
}

function bridge(): HostBridge | undefined {
  const host = globalThis.__CORVANE_HOST__;
  return host && host.isDesktop === true ? host : undefined;
}

export function inDesktopShell(): boolean {
  return bridge() !== undefined;
}

/** Host commands and host-service commands ("plugin:{service}|{command}").
 * Rejects with the host's failure value unchanged (a `CommandError` string). */
export function callHostCommand<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = bridge();
  if (!host) return Promise.reject("Command " + name + " not found");
  return host.invoke(name, args) as Promise<T>;
}

/** Resolves to an unlisten function; outside the shell nothing is ever heard.
 * The handler gets the payload alone, unwrapped from the bridge's envelope. */
export function listenAppEvent(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  const host = bridge();
  if (!host) return Promise.resolve(() => {});
  return host.listen(event, (message) => {
    handler(message && typeof message === "object" ? (message as HostEventMessage).payload : undefined);
  });
}

export function hostPlatform(): HostPlatform {
  return bridge()?.platform === "linux" ? "linux" : "windows";
}
