// The subagent passes of one answer: a summary head and one row each, at most one open.
import { useState } from "react";
import { Check, ChevronDown, Circle, LoaderCircle, Sparkles, X } from "lucide-react";
import type { SubagentRun, SubagentStatus } from "../../engine/conversation";
import { useLanguage } from "../lang/language";
import { ShownText } from "../shown-text/ShownText";
import { subagentStatusText } from "./chat-values";
import { shownSubagents } from "./stale-status";

export interface RunTraceProps {
  primary: string;
  subagents: readonly SubagentRun[];
  /** False on every message but the live run's: live states show as failed there. */
  live?: boolean;
}

export function SubagentStatusIcon({ status }: { status: SubagentStatus }) {
  if (status === "running") return <LoaderCircle size={12} className="spin" />;
  if (status === "done") return <Check size={12} />;
  if (status === "failed") return <X size={12} />;
  return <Circle size={7} />;
}

export function RunTrace({ primary, subagents, live = false }: RunTraceProps) {
  const { t } = useLanguage();
  const [openId, setOpenId] = useState<string | null>(null);
  const rows = shownSubagents(subagents, live);
  const done = rows.filter((r) => r.status === "done").length;
  const failed = rows.filter((r) => r.status === "failed").length;
  const count = rows.some((r) => r.status === "running")
    ? t("chat.run.running")
    : failed > 0
      ? t("chat.run.failed", { done, failed })
      : t("chat.run.summary", { done, total: rows.length });
  return (
    <div className="run-trace">
      <div className="run-head">
        <Sparkles size={13} />
        <span>Auto</span>
        <span className="run-sep">/</span>
        <span className="run-primary">{primary}</span>
        <span className="run-count">{count}</span>
      </div>
      {rows.map((row) => {
        const open = openId === row.id;
        return (
          <div key={row.id} className={open ? "run-row is-open" : "run-row"}>
            <button
              type="button"
              className="run-row-head"
              disabled={!row.output && row.status !== "running"}
              aria-expanded={open}
              onClick={() => setOpenId(open ? null : row.id)}
            >
              <span className={"run-status is-" + row.status}>
                <SubagentStatusIcon status={row.status} />
              </span>
              <span className="run-title">{row.title}</span>
              <ShownText className="run-focus" text={row.focus} />
              <span className="run-state">{t(subagentStatusText(row.status))}</span>
              {row.output ? <ChevronDown size={12} className="run-chevron" /> : null}
            </button>
            {open && row.output ? <div className="run-output"><ShownText text={row.output} /></div> : null}
          </div>
        );
      })}
    </div>
  );
}
