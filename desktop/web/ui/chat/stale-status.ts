// A conversation saved mid-run (a quit, a crash) keeps steps and subagents in
// their live states. Only the live run's message is live; elsewhere those
// states are shown as failed, without buttons or spinners.
import type { StepStatus, SubagentRun, SubagentStatus, ToolStep } from "../../engine/conversation";

const liveStepStates: readonly string[] = ["awaiting", "running"];
const liveSubagentStates: readonly string[] = ["queued", "running"];

export function shownStepStatus(status: StepStatus, live: boolean): StepStatus {
  return !live && liveStepStates.includes(status) ? "error" : status;
}

export function shownSubagentStatus(status: SubagentStatus, live: boolean): SubagentStatus {
  return !live && liveSubagentStates.includes(status) ? "failed" : status;
}

export function shownSteps(steps: readonly ToolStep[], live: boolean): ToolStep[] {
  return steps.map((step) => {
    const status = shownStepStatus(step.status, live);
    return status === step.status ? step : { ...step, status };
  });
}

export function shownSubagents(runs: readonly SubagentRun[], live: boolean): SubagentRun[] {
  return runs.map((run) => {
    const status = shownSubagentStatus(run.status, live);
    return status === run.status ? run : { ...run, status };
  });
}
