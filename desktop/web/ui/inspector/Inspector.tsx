// The right-hand panel: the routed runs of the open conversation, the skills
// and the context. It keeps only which item is expanded, one across all tabs.
import { useState } from "react";
import { Check, ChevronRight, FolderOpen, RefreshCw, Sparkles, Waypoints } from "lucide-react";
import { formatAmount } from "../../engine/service/api-error";
import { modeById } from "../../engine/run/work-modes";
import type { Skill, Thread } from "../../engine/conversation";
import type { AccountSummary, ModelEntry } from "../../engine/service/wire-types";
import { useLanguage } from "../lang/language";
import { contextThousands, creditsValue, subagentStatusText } from "../chat/chat-values";
import { shownSubagentStatus } from "../chat/stale-status";
import { ShownText, shownString } from "../shown-text/ShownText";

export type InspectorTab = "tasks" | "skills" | "context";

export interface InspectorProps {
  tab: InspectorTab;
  onTab: (tab: InspectorTab) => void;
  thread: Thread | null;
  model: ModelEntry | null;
  me: AccountSummary | null;
  skills: Skill[];
  selectedSkills: string[];
  onToggleSkill: (id: string) => void;
  onRefreshSkills: () => void;
  workspace: string;
  onWorkspace: (path: string) => void;
  instructions: string;
  onInstructions: (text: string) => void;
  onClose: () => void;
  /** Asks for a workspace folder; the choice comes back through `workspace`. */
  onChooseWorkspace: () => void;
  onOpenSkillsFolder: () => void;
  /** The message the run in progress writes into, if any: only its subagents are live. */
  liveMessageId?: string | null;
}

export const skillPreviewLength = 900;
const tabs: InspectorTab[] = ["tasks", "skills", "context"];
const tabKeys: Record<InspectorTab, string> = { tasks: "inspector.tasks", skills: "inspector.skills", context: "inspector.context" };

// A date without a time names a calendar day, not an instant. The date parser reads it as
// midnight UTC, which the local day west of UTC would show as the day before: it is shown
// in UTC, as written.
const dateOnly = /^\d{4}-\d{2}-\d{2}$/;

export function validUntil(value: unknown, locale: string): string {
  if (value === null || value === undefined || value === "") return "-";
  const date = new Date(value as string | number);
  if (Number.isNaN(date.getTime())) return "-";
  const zone = typeof value === "string" && dateOnly.test(value) ? "UTC" : undefined;
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric", timeZone: zone }).format(date);
}

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="insp-row">
      <span>{label}</span>
      <span className="insp-value">{value}</span>
    </div>
  );
}

export function Inspector(props: InspectorProps) {
  const { t } = useLanguage();
  const [expanded, setExpanded] = useState<string | null>(null);
  const toggle = (key: string) => setExpanded((open) => (open === key ? null : key));
  return (
    <div className="inspector">
      <div className="insp-head">
        <div className="insp-tabs" role="tablist">
          {tabs.map((tab) => (
            <button
              key={tab}
              type="button"
              role="tab"
              aria-selected={props.tab === tab}
              className={props.tab === tab ? "insp-tab is-active" : "insp-tab"}
              onClick={() => props.onTab(tab)}
            >
              {t(tabKeys[tab])}
            </button>
          ))}
        </div>
        <button type="button" className="icon-btn" title={t("inspector.close")} onClick={props.onClose}>
          <ChevronRight size={16} />
        </button>
      </div>
      <div className="insp-body">
        {props.tab === "tasks" ? <TasksTab {...props} expanded={expanded} toggle={toggle} /> : null}
        {props.tab === "skills" ? <SkillsTab {...props} expanded={expanded} toggle={toggle} /> : null}
        {props.tab === "context" ? <ContextTab {...props} /> : null}
      </div>
    </div>
  );
}

interface Expandable {
  expanded: string | null;
  toggle: (key: string) => void;
}

function TasksTab({ thread, model, me, liveMessageId = null, expanded, toggle }: InspectorProps & Expandable) {
  const { t, locale } = useLanguage();
  const tasks = (thread?.messages ?? []).filter((m) => m.role === "assistant" && m.route).reverse();
  const context = contextThousands(model);
  const available = me?.available_milli;
  const plan = me?.plan?.name;
  return (
    <>
      <h3 className="insp-title">{t("inspector.autoRun")}</h3>
      <p className="insp-lead">{t("inspector.autoRunDesc")}</p>
      {tasks.length === 0 ? (
        <div className="insp-empty">
          <Waypoints size={18} />
          <strong>{t("inspector.noRuns")}</strong>
          <span>{t("inspector.noRunsDesc")}</span>
        </div>
      ) : (
        tasks.map((m) => {
          const credits = m.creditsMilli ? creditsValue(m.creditsMilli, locale) : "";
          return (
            <div key={m.id} className="insp-card task-card">
              <div className="task-head">
                <span>Auto</span>
                <span className="task-dot-sep">·</span>
                <span>{modeById(m.route!.primary).name}</span>
                {credits ? <span className="task-credits">{t("chat.credits", { value: credits })}</span> : null}
              </div>
              <p className="task-reason">{m.route!.reason}</p>
              {(m.subagents ?? []).map((run) => {
                const key = m.id + "-" + run.id;
                const status = shownSubagentStatus(run.status, m.id === liveMessageId);
                return (
                  <div key={key} className="task-sub">
                    <button type="button" className="task-sub-head" disabled={!run.output} aria-expanded={expanded === key} onClick={() => toggle(key)}>
                      <span className={"task-dot is-" + status} />
                      <span className="task-sub-title">{run.title}</span>
                      <span className="task-sub-state">{t(subagentStatusText(status))}</span>
                    </button>
                    {expanded === key && run.output ? <div className="task-output"><ShownText text={run.output} /></div> : null}
                  </div>
                );
              })}
            </div>
          );
        })
      )}
      <div className="insp-card">
        <Row label={t("inspector.model")} value={model ? model.display_name : t("inspector.none")} />
        <Row label={t("inspector.contextLabel")} value={context !== null ? context + "K" : "-"} />
        <Row label={t("inspector.plan")} value={typeof plan === "string" && plan !== "" ? plan : "-"} />
        <Row label={t("inspector.credits")} value={typeof available === "number" && Number.isFinite(available) ? formatAmount(available / 1000) : "-"} />
      </div>
    </>
  );
}

function SkillsTab({ skills, selectedSkills, onToggleSkill, onRefreshSkills, onOpenSkillsFolder, expanded, toggle }: InspectorProps & Expandable) {
  const { t } = useLanguage();
  return (
    <>
      <div className="insp-title-row">
        <h3 className="insp-title">{t("inspector.activeSkills")}</h3>
        <button type="button" className="icon-btn" title={t("inspector.reload")} onClick={onRefreshSkills}>
          <RefreshCw size={14} />
        </button>
        <button type="button" className="icon-btn" title={t("inspector.openFolder")} onClick={onOpenSkillsFolder}>
          <FolderOpen size={14} />
        </button>
      </div>
      <p className="insp-lead">{t("inspector.skillsDesc")}</p>
      {skills.length === 0 ? (
        <p className="insp-lead">{t("inspector.noSkills")}</p>
      ) : (
        skills.map((skill) => {
          const on = selectedSkills.includes(skill.id);
          return (
            <div key={skill.id} className={on ? "insp-card skill-card is-on" : "insp-card skill-card"}>
              <button type="button" className="skill-check" title={t(on ? "inspector.disable" : "inspector.enable")} aria-pressed={on} onClick={() => onToggleSkill(skill.id)}>
                {on ? <Check size={12} /> : null}
              </button>
              <button type="button" className="skill-body" aria-expanded={expanded === skill.id} onClick={() => toggle(skill.id)}>
                <span className="skill-name">{skill.name}</span>
                <span className="skill-desc">{skill.description || t("inspector.noDescription")}</span>
                {expanded === skill.id ? <pre className="skill-preview">{skill.content.slice(0, skillPreviewLength)}</pre> : null}
              </button>
            </div>
          );
        })
      )}
      <p className="insp-note">
        <Sparkles size={13} />
        {t("inspector.skillNote")}
      </p>
    </>
  );
}

function ContextTab({ workspace, onWorkspace, onChooseWorkspace, instructions, onInstructions, selectedSkills, me }: InspectorProps) {
  const { t, locale } = useLanguage();
  const shown = workspace || t("inspector.notChosen");
  return (
    <>
      <h3 className="insp-title">{t("inspector.workspace")}</h3>
      <div className="insp-card workspace-card">
        <span className="workspace-path" title={workspace ? shownString(workspace, t) : shown}>
          {workspace ? <ShownText text={workspace} /> : shown}
        </span>
        <div className="workspace-actions">
          <button type="button" className="btn small" onClick={onChooseWorkspace}>
            <FolderOpen size={13} />
            {t("inspector.chooseFolder")}
          </button>
          {workspace ? (
            <button type="button" className="btn small ghost" onClick={() => onWorkspace("")}>
              {t("inspector.remove")}
            </button>
          ) : null}
        </div>
      </div>
      <p className="insp-lead">{t("inspector.workspaceDesc")}</p>
      <h3 className="insp-title insp-spaced">{t("inspector.instructions")}</h3>
      <textarea
        className="insp-instructions"
        rows={5}
        value={instructions}
        placeholder={t("inspector.instructionsPlaceholder")}
        onChange={(e) => onInstructions(e.target.value)}
      />
      <h3 className="insp-title insp-spaced">{t("inspector.summary")}</h3>
      <div className="insp-card">
        <Row label={t("inspector.skills")} value={t("inspector.activeCount", { n: selectedSkills.length })} />
        <Row label={t("inspector.validUntil")} value={validUntil(me?.expires_at, locale)} />
      </div>
    </>
  );
}
