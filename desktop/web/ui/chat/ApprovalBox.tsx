// The question beside Allow and Deny, with exactly what the tool will run:
// every value in full (long ones scroll inside the box), each in its own
// isolate with hidden characters as marks, and a visible mark wherever only a
// part is shown.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { approvalDetails, approvalLabelKeys, previewLineCount, type ApprovalDetails } from "../../engine/approval/approval-details";
import { holdsHiddenText, shellAskReason } from "../../engine/approval/approval-policy";
import type { ToolContext } from "../../engine/tools/tool-types";
import type { ToolStep } from "../../engine/conversation";
import { useLanguage } from "../lang/language";
import { ShownText } from "../shown-text/ShownText";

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

// The command's block, with a note when it is larger than the box shows.
function CommandField({ label, command }: { label: string; command: string }) {
  const { t } = useLanguage();
  const ref = useRef<HTMLPreElement>(null);
  const [overflows, setOverflows] = useState(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setOverflows(el.scrollHeight > el.clientHeight + 1 || el.scrollWidth > el.clientWidth + 1);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [command]);
  return (
    <div className="approval-field is-block">
      <span className="approval-label">{label}</span>
      <pre ref={ref} className="approval-value">
        <ShownText text={command} compress />
      </pre>
      {overflows ? <p className="approval-note approval-overflow">{t("approval.overflow")}</p> : null}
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
          <CommandField label={t(k.command)} command={details.command} />
          <Field label={t(k.cwd)}>{details.cwd === "" ? t(k.hostFolder) : <ShownText text={details.cwd} />}</Field>
          {details.problem ? <p className="approval-problem"><ShownText text={details.problem} /></p> : null}
        </>
      );
    case "file": {
      const content = typeof step.args.content === "string" ? step.args.content : "";
      const cut = details.preview !== undefined && lineCount(content) > previewLineCount;
      return (
        <>
          <Field label={t(k.path)}><ShownText text={details.path} /></Field>
          {details.problem ? <p className="approval-problem"><ShownText text={details.problem} /></p> : null}
          {details.bytes !== undefined ? <p className="approval-note">{t(k.size, { n: details.bytes })}</p> : null}
          {details.preview !== undefined ? (
            <Field label={cut ? t(k.preview, { n: previewLineCount }) : t(k.text)} block>
              <ShownText text={details.preview} />
              {cut ? <span className="approval-more">{"\n…"}</span> : null}
            </Field>
          ) : null}
          {details.oldString !== undefined ? <Field label={t(k.oldString)} block><ShownText text={details.oldString} /></Field> : null}
          {details.newString !== undefined ? <Field label={t(k.newString)} block><ShownText text={details.newString} /></Field> : null}
          {details.replaceAll ? <p className="approval-note">{t(k.replaceAll)}</p> : null}
        </>
      );
    }
    case "desktop":
      return (
        <>
          <Field label={t(k.action)}><ShownText text={details.action} /></Field>
          {details.window !== undefined ? <Field label={t(k.window)}><ShownText text={details.window} /></Field> : null}
          {details.text !== undefined ? <Field label={t(k.text)} block><ShownText text={details.text} /></Field> : null}
          {details.keys !== undefined ? <Field label={t(k.keys)}><ShownText text={details.keys} /></Field> : null}
          {details.x !== undefined || details.y !== undefined ? (
            <Field label={t(k.position)}>{`${details.x ?? "-"}, ${details.y ?? "-"}`}</Field>
          ) : null}
        </>
      );
    default:
      return <Field label={t(k.arguments)} block><ShownText text={JSON.stringify(details.args, null, 2) ?? ""} /></Field>;
  }
}

const askReasonKeys = { pattern: "approval.autoPattern", unrecognized: "approval.autoUnrecognized", tooLong: "approval.autoTooLong" } as const;

export function ApprovalBox({ step, context, onDecide }: ApprovalBoxProps) {
  const { t } = useLanguage();
  const details = approvalDetails({ tool: step.tool, args: step.args ?? {} }, context);
  // In auto the user is asked only for some commands; say which rule asked.
  const reason = context.mode === "auto" ? shellAskReason(step.tool, step.args ?? {}) : null;
  return (
    <div className="approval-box" data-approval={step.id}>
      <p className="approval-question">{t("chat.step.approve")}</p>
      {reason !== null ? <p className="approval-note approval-reason">{t(askReasonKeys[reason])}</p> : null}
      {holdsHiddenText(step.tool, step.args ?? {}) ? <p className="approval-problem approval-hidden">{t("approval.hidden")}</p> : null}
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
