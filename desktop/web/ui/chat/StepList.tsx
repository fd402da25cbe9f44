// The tool steps of one answer, with the approval box on the step that waits.
import { Check, LoaderCircle, X } from "lucide-react";
import type { ToolContext } from "../../engine/tools/tool-types";
import type { ToolStep } from "../../engine/conversation";
import { useLanguage } from "../lang/language";
import { ShownText } from "../shown-text/ShownText";
import { ApprovalBox } from "./ApprovalBox";
import { stepStatusText, toolIcon } from "./chat-values";
import { shownSteps } from "./stale-status";

export interface StepListProps {
  steps: readonly ToolStep[];
  messageId: string;
  onDecide: (messageId: string, stepId: string, allow: boolean) => void;
  /** The live run's workspace and permission, only on the live run's message. */
  live?: ToolContext | null;
}

function StateIcon({ status }: { status: string }) {
  if (status === "running" || status === "awaiting") return <LoaderCircle size={11} className="spin" />;
  if (status === "done") return <Check size={11} />;
  return <X size={11} />;
}

export function StepList({ steps, messageId, onDecide, live = null }: StepListProps) {
  const { t } = useLanguage();
  return (
    <div className="step-list">
      {shownSteps(steps, live !== null).map((step) => {
        const Icon = toolIcon(step.tool);
        return (
          <div key={step.id} className={"step-row is-" + step.status}>
            <div className="step-head">
              <span className="step-icon">
                <Icon size={13} />
              </span>
              <ShownText className="step-label" text={step.label} compress />
              <span className="step-state">
                <StateIcon status={step.status} />
                {t(stepStatusText(step.status))}
              </span>
            </div>
            {step.status === "awaiting" && live ? (
              <ApprovalBox step={step} context={live} onDecide={(allow) => onDecide(messageId, step.id, allow)} />
            ) : null}
            {step.output && step.status !== "awaiting" ? (
              <details className="step-detail" open={step.status === "error"}>
                <summary>{t("chat.step.detail")}</summary>
                <pre>{step.output}</pre>
              </details>
            ) : null}
            {step.image ? <img className="step-image" src={step.image} alt={t("chat.screenshot")} loading="lazy" /> : null}
          </div>
        );
      })}
    </div>
  );
}
