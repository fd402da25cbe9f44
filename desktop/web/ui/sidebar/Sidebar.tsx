import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { Compass, MessageSquare, Plus, Search, Sparkles, Trash2 } from "lucide-react";
import type { Thread } from "../../engine/conversation";
import type { AccountSummary, SessionUser } from "../../engine/service/wire-types";
import { useLanguage } from "../lang/language";
import { useDialog } from "../dialogs/dialog-service";
import type { Translate } from "../shared/translate-type";
import { groupThreadsByAge, initials, threadTimeLabel, visibleThreads, type AgeGroup } from "./thread-groups";

export interface SidebarProps {
  threads: Thread[];
  activeThreadId: string | null;
  user: SessionUser;
  me: AccountSummary | null;
  onSelect(id: string): void;
  onNew(): void;
  onDelete(id: string): void;
  onSettings(): void;
  onOpenSkills(): void;
  onOpenPalette(): void;
}

export function Sidebar(props: SidebarProps) {
  const { threads, activeThreadId, user, me, onNew, onSettings, onOpenSkills, onOpenPalette } = props;
  const { t } = useLanguage();
  const dialog = useDialog();
  const [search, setSearch] = useState("");
  // The list follows the typed text one render behind: a keystroke draws the field at once,
  // and the list then changes only where its items did.
  const listSearch = useDeferredValue(search);
  const latest = useRef(props);
  latest.current = props;

  const groups = useFirstFrame(useStableGroups(threads, listSearch, t));

  const select = useCallback((id: string) => latest.current.onSelect(id), []);
  const askDelete = useCallback(
    async (thread: Thread) => {
      const confirmed = await dialog.confirm({
        title: t("sidebar.deleteTitle"),
        body: t("sidebar.deleteBody"),
        confirmLabel: t("common.delete"),
        danger: true,
      });
      if (confirmed) latest.current.onDelete(thread.id);
    },
    [dialog, t],
  );

  const planName = typeof me?.plan?.name === "string" && me.plan.name ? me.plan.name : t("sidebar.planLoading");

  return (
    <aside className="sidebar">
      <nav className="rail">
        <button type="button" className="rail-logo" title="Corvane Studio" onClick={onNew}>
          <img src="/mark.svg" alt="Corvane" draggable={false} />
        </button>
        <button type="button" className="rail-btn is-active" title={t("sidebar.conversations")} aria-label={t("sidebar.conversations")}>
          <MessageSquare size={18} />
        </button>
        <button type="button" className="rail-btn" title={t("sidebar.skills")} aria-label={t("sidebar.skills")} onClick={onOpenSkills}>
          <Sparkles size={18} />
        </button>
        <button type="button" className="rail-btn" title={t("sidebar.searchQuick")} aria-label={t("sidebar.searchQuick")} onClick={onOpenPalette}>
          <Compass size={18} />
        </button>
      </nav>
      <section className="threads">
        <div className="threads-head">
          <div className="threads-brand">
            <img src="/mark.svg" alt="" draggable={false} />
            <span>
              Cor<span className="vane">Vane</span>
            </span>
          </div>
          <button type="button" className="threads-new" onClick={onNew}>
            <Plus size={15} />
            <span>{t("sidebar.newChat")}</span>
            <span className="kbd">Ctrl N</span>
          </button>
          <label className="threads-search">
            <Search size={14} />
            <input
              value={search}
              placeholder={t("sidebar.searchPlaceholder")}
              spellCheck={false}
              onChange={(event) => setSearch(event.target.value)}
            />
          </label>
        </div>
        <ThreadList
          groups={groups}
          activeThreadId={activeThreadId}
          searching={listSearch.length > 0}
          onSelect={select}
          onDelete={askDelete}
        />
        <button type="button" className="account-card" onClick={onSettings}>
          <span className="avatar">{initials(user.name, user.email)}</span>
          <span className="account-text">
            <span className="account-name">{user.name || t("app.userFallback")}</span>
            <span className="account-plan">{planName}</span>
          </span>
        </button>
      </section>
    </aside>
  );
}

// The groups of the list, the same array as before when the same conversations show in the
// same groups, so the list below draws nothing again.
function useStableGroups(threads: Thread[], search: string, t: Translate): AgeGroup[] {
  const previous = useRef<AgeGroup[]>([]);
  return useMemo(() => {
    const next = groupThreadsByAge(visibleThreads(threads, search), {
      today: t("sidebar.today"),
      yesterday: t("sidebar.yesterday"),
      last7: t("sidebar.last7"),
      older: t("sidebar.older"),
    });
    const same =
      next.length === previous.current.length &&
      next.every((group, i) => {
        const before = previous.current[i];
        return (
          group.id === before.id &&
          group.label === before.label &&
          group.threads.length === before.threads.length &&
          group.threads.every((thread, j) => thread === before.threads[j])
        );
      });
    if (!same) previous.current = next;
    return previous.current;
  }, [threads, search, t]);
}

// Below the height of a conversation row (two lines of text and its padding, about 51 px),
// so the rows counted for a window always fill it.
const rowHeightFloor = 44;
// When the window's height is not known yet: a tall screen's.
const unknownWindowHeight = 2160;

/** As many conversations as a window of this height (CSS pixels) can show at once. Each row
 * drawn before the first paint costs about a millisecond on a slow machine. */
export function firstFrameItems(windowHeight: number): number {
  const height = Number.isFinite(windowHeight) && windowHeight > 0 ? windowHeight : unknownWindowHeight;
  return Math.ceil(height / rowHeightFloor);
}

/** The groups cut to the conversations the window can show until the sidebar's first frame
 * has been painted: a long history draws the part in view at once and the rest in the frame
 * after, rather than holding back the main screen's first paint. */
function useFirstFrame(groups: AgeGroup[]): AgeGroup[] {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (painted) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => (timer = setTimeout(() => setPainted(true), 0)));
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [painted]);
  return useMemo(
    () => (painted ? groups : firstItems(groups, firstFrameItems(globalThis.innerHeight))),
    [painted, groups],
  );
}

/** The first `count` conversations in their groups; the same array when all of them fit. */
function firstItems(groups: AgeGroup[], count: number): AgeGroup[] {
  if (groups.reduce((sum, group) => sum + group.threads.length, 0) <= count) return groups;
  const cut: AgeGroup[] = [];
  let left = count;
  for (const group of groups) {
    if (left === 0) break;
    cut.push(group.threads.length <= left ? group : { ...group, threads: group.threads.slice(0, left) });
    left -= Math.min(left, group.threads.length);
  }
  return cut;
}

interface ThreadListProps {
  groups: AgeGroup[];
  activeThreadId: string | null;
  searching: boolean;
  onSelect(id: string): void;
  onDelete(thread: Thread): void;
}

const ThreadList = memo(function ThreadList({ groups, activeThreadId, searching, onSelect, onDelete }: ThreadListProps) {
  const { t } = useLanguage();
  return (
    <div className="threads-list">
      {groups.length === 0 ? (
        <div className="threads-empty">{searching ? t("sidebar.noResults") : t("sidebar.noChats")}</div>
      ) : (
        groups.map((group) => (
          <div className="thread-group" key={group.id}>
            <div className="thread-group-label">{group.label}</div>
            {group.threads.map((thread) => (
              <ThreadItem key={thread.id} thread={thread} active={thread.id === activeThreadId} onSelect={onSelect} onDelete={onDelete} />
            ))}
          </div>
        ))
      )}
    </div>
  );
});

interface ThreadItemProps {
  thread: Thread;
  active: boolean;
  onSelect(id: string): void;
  onDelete(thread: Thread): void;
}

const ThreadItem = memo(function ThreadItem({ thread, active, onSelect, onDelete }: ThreadItemProps) {
  const { t, locale } = useLanguage();
  return (
    <div
      className={"thread-item" + (active ? " is-active" : "")}
      role="button"
      tabIndex={0}
      aria-current={active ? "true" : undefined}
      onClick={() => onSelect(thread.id)}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget) return;
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onSelect(thread.id);
        }
      }}
    >
      <div className="thread-text">
        <div className="thread-title">{thread.title || t("app.threadNew")}</div>
        <div className="thread-sub">
          {t("sidebar.messages", { n: thread.messages.length })} · {threadTimeLabel(thread.updatedAt, locale)}
        </div>
      </div>
      <button
        type="button"
        className="thread-delete"
        title={t("sidebar.deleteThread")}
        aria-label={t("sidebar.deleteThread")}
        onClick={(event) => {
          event.stopPropagation();
          void onDelete(thread);
        }}
        onKeyDown={(event) => event.stopPropagation()}
      >
        <Trash2 size={13} />
      </button>
    </div>
  );
});
