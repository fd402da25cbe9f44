// The question beside Allow and Deny, with exactly what the tool will run:
// every value in full (long ones scroll inside the box), and a visible mark
// wherever only a part is shown.
import type { ReactNode } from "react";
import { approvalDetails, approvalLabelKeys, previewLineCount, type ApprovalDetails } from "../../engine/approval-details";
import type { ToolContext } from "../../engine/tool-types";
import type { ToolStep } from "../../engine/types";
import { useLanguage } from "../component-language";

export interface ApprovalBoxProps {
  step: ToolStep;
  /** The workspace and permission the run started with. */
  context: ToolContext;
  onDecide: (allow: boolean) => void;
}

function Field({ label, children, block = false }: { label: string; children: ReactNode; block?: boolean }) {
  return (
    <div className={block ? "approval-field is-block" : "approval-field"}>
      <span className="approval-label">{label}</span>
      {block ? <pre className="approval-value">{children}</pre> : <span className="approval-value">{children}</span>}
    </div>
  );
}

function lineCount(text: string): number {
  return text === "" ? 0 : text.split(/\r\n|\n|\r/).length;
}

function DetailRows({ details, step }: { details: ApprovalDetails; step: ToolStep }) {
  const { t } = useLanguage();
  const k = approvalLabelKeys;
  switch (details.kind) {
    case "shell":
      return (
        <>
          <Field label={t(k.command)} block>{details.command}</Field>
          <Field label={t(k.cwd)}>{details.cwd === "" ? t(k.hostFolder) : details.cwd}</Field>
          {details.problem ? <p className="approval-problem">{details.problem}</p> : null}
        </>
      );
    case "file": {
      const content = typeof step.args.content === "string" ? step.args.content : "";
      const cut = details.preview !== undefined && lineCount(content) > previewLineCount;
      return (
        <>
          <Field label={t(k.path)}>{details.path}</Field>
          {details.problem ? <p className="approval-problem">{details.problem}</p> : null}
          {details.bytes !== undefined ? <p className="approval-note">{t(k.size, { n: details.bytes })}</p> : null}
          {details.preview !== undefined ? (
            <Field label={cut ? t(k.preview, { n: previewLineCount }) : t(k.text)} block>
              {details.preview}
              {cut ? <span className="approval-more">{"\n…"}</span> : null}
            </Field>
          ) : null}
          {details.oldString !== undefined ? <Field label={t(k.oldString)} block>{details.oldString}</Field> : null}
          {details.newString !== undefined ? <Field label={t(k.newString)} block>{details.newString}</Field> : null}
          {details.replaceAll ? <p className="approval-note">{t(k.replaceAll)}</p> : null}
        </>
      );
    }
    case "desktop":
      return (
        <>
          <Field label={t(k.action)}>{details.action}</Field>
          {details.window !== undefined ? <Field label={t(k.window)}>{details.window}</Field> : null}
          {details.text !== undefined ? <Field label={t(k.text)} block>{details.text}</Field> : null}
          {details.keys !== undefined ? <Field label={t(k.keys)}>{details.keys}</Field> : null}
          {details.x !== undefined || details.y !== undefined ? (
            <Field label={t(k.position)}>{`${details.x ?? "-"}, ${details.y ?? "-"}`}</Field>
          ) : null}
        </>
      );
    default:
      return <Field label={t(k.arguments)} block>{JSON.stringify(details.args, null, 2)}</Field>;
  }
}

export function ApprovalBox({ step, context, onDecide }: ApprovalBoxProps) {
  const { t } = useLanguage();
  const details = approvalDetails({ tool: step.tool, args: step.args ?? {} }, context);
  return (
    <div className="approval-box" data-approval={step.id}>
      <p className="approval-question">{t("chat.step.approve")}</p>
      <div className="approval-details">
        <DetailRows details={details} step={step} />
      </div>
      <div className="approval-actions">
        <button type="button" className="btn small ghost" onClick={() => onDecide(false)}>
          {t("chat.step.deny")}
        </button>
        <button type="button" className="btn small primary" onClick={() => onDecide(true)}>
          {t("chat.step.allow")}
        </button>
      </div>
    </div>
  );
}
