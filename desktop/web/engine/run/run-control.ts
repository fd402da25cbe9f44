// The controller-owned handles of the run in progress: its abort controller
// and the approvals it waits on. Both outlive a single run.

export interface RunControl {
  current: AbortController | null;
  /** Step id -> resolver of the approval the run waits on (true = Allow). */
  pendingApprovals: Map<string, (allow: boolean) => void>;
}

export function newRunControl(): RunControl {
  return { current: null, pendingApprovals: new Map() };
}

export function waitForApproval(control: RunControl, stepId: string): Promise<boolean> {
  return new Promise((resolve) => control.pendingApprovals.set(stepId, resolve));
}

/** Removed before it resolves, so a second Allow or Deny does nothing. */
export function resolveApproval(control: RunControl, stepId: string, allow: boolean): void {
  const resolver = control.pendingApprovals.get(stepId);
  if (!resolver) return;
  control.pendingApprovals.delete(stepId);
  resolver(allow);
}

/** Aborts every service call of the run and denies any waiting step. The
 * abort carries no reason, so calls fail with an AbortError DOMException. */
export function stopRun(control: RunControl): void {
  control.current?.abort();
  const waiting = [...control.pendingApprovals.values()];
  control.pendingApprovals.clear();
  for (const resolve of waiting) resolve(false);
}
