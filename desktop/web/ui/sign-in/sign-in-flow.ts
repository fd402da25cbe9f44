// What the sign-in screen is given of the device sign-in in progress: the
// phase, the code to approve and what went wrong, and the three operations.
import type { DeviceCode } from "../../engine/service/device-sign-in";

export type SignInPhase = "idle" | "starting" | "waiting" | "error";

export interface SignInFlow {
  phase: SignInPhase;
  code: DeviceCode | null;
  /** Why the attempt failed, or the connection text while polls fail; "" = nothing. */
  error: string;
  /** The browser could not be opened: polling goes on, and the address is shown to open elsewhere. */
  browserFailed: boolean;
  /** The stored form of the address the attempt uses. */
  shownAddress: string;
  /** Stores the address, asks for a code and opens the browser on it. */
  start(server: string): Promise<void>;
  /** Drops the attempt: its late answers change nothing. */
  restart(): void;
  /** Opens the browser on the code again. */
  openBrowser(): void;
}
