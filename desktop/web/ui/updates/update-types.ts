// The update flow's state as `useUpdater` gives it to the dialog, the settings and the
// controller.
export type UpdateStatus = "idle" | "checking" | "available" | "latest" | "error" | "downloading" | "installing";
export type UpdateErrorStage = "check" | "install";

export interface UpdateFlowState {
  status: UpdateStatus;
  /** The offered version; empty until an update is found. */
  version: string;
  /** The running version as the host reports it; empty until known. */
  currentVersion: string;
  notes: string;
  /** The last installation's failure text; a failed check leaves it empty. */
  error: string;
  /** Why the last check failed, in the host's words; empty unless it failed. */
  checkError: string;
  errorStage: UpdateErrorStage | null;
  progress: number;
  /** Bytes expected; 0 when unknown. */
  total: number;
  visible: boolean;
  check(manual: boolean): void;
  install(): void;
  dismiss(): void;
}

