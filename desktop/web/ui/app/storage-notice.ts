// The main screen's line about what the conversation store could not keep. Each thing
// dropped or set aside is told once a session: a conversation left out at every save while
// it is over the cap is named the first time only.
import type { Thread } from "../../engine/conversation";
import type { TextVars } from "../lang/translate";
import type { Translate } from "../shared/translate-type";
import { maxStoredThreads, type SaveReport } from "./thread-store";

/** What the store gave up and the user has not been told yet (conversation ids). */
export interface StoreNews {
  overCap: string[];
  dropped: string[];
  shed: string[];
  setAside: string | null;
  backupLost: boolean;
}

type Told = Set<string>;

/** What `report` holds that `told` has not, marked told; null when there is nothing new. */
export function untoldNews(report: SaveReport, told: Told): StoreNews | null {
  const fresh = (kind: string, list: readonly string[]) =>
    list.filter((id) => {
      const mark = kind + "\u0000" + id;
      if (told.has(mark)) return false;
      told.add(mark);
      return true;
    });
  const news: StoreNews = {
    overCap: fresh("cap", report.overCap),
    dropped: fresh("full", report.dropped),
    shed: fresh("shed", report.shed),
    setAside: report.setAside && fresh("aside", [report.setAside]).length > 0 ? report.setAside : null,
    backupLost: report.backupLost && fresh("backup", [""]).length > 0,
  };
  return isEmpty(news) ? null : news;
}

const isEmpty = (news: StoreNews) =>
  !news.overCap.length && !news.dropped.length && !news.shed.length && !news.setAside && !news.backupLost;

/** The news not dismissed yet that the latest save still bears out (a conversation opened
 * since is kept again), with what is new in it; null when nothing is left to say. */
export function withNews(current: StoreNews | null, report: SaveReport, fresh: StoreNews | null): StoreNews | null {
  const still = (list: readonly string[], now: readonly string[]) => list.filter((id) => now.includes(id));
  const news: StoreNews = {
    overCap: [...still(current?.overCap ?? [], report.overCap), ...(fresh?.overCap ?? [])],
    dropped: [...still(current?.dropped ?? [], report.dropped), ...(fresh?.dropped ?? [])],
    shed: [...still(current?.shed ?? [], report.shed), ...(fresh?.shed ?? [])],
    setAside: fresh?.setAside ?? current?.setAside ?? null,
    backupLost: !!(current?.backupLost || fresh?.backupLost),
  };
  return isEmpty(news) ? null : news;
}

/** How many titles a notice names before it counts the rest. */
const namedTitles = 3;

/** Names the conversations kept in memory only (those still in the list), then what the
 * store gave up; "" when there is nothing to say. */
export function storageNoticeText(
  unsavedIds: readonly string[],
  news: StoreNews | null,
  threads: readonly Thread[],
  t: Translate,
): string {
  const titles = (list: readonly string[]) => {
    const names = list.flatMap((id) => {
      const thread = threads.find((item) => item.id === id);
      return thread ? ["\u201c" + (thread.title || t("app.threadNew")) + "\u201d"] : [];
    });
    if (names.length <= namedTitles) return names.join(", ");
    return names.slice(0, namedTitles).join(", ") + " " + t("store.more", { n: names.length - namedTitles });
  };
  const parts: string[] = [];
  const named = (key: string, list: readonly string[], vars: TextVars = {}) => {
    const text = titles(list);
    if (text) parts.push(t(key, { ...vars, titles: text }));
  };
  named("store.tooLarge", unsavedIds);
  if (news) {
    named("store.overCap", news.overCap, { n: maxStoredThreads });
    named("store.dropped", news.dropped);
    named("store.imagesShed", news.shed);
    if (news.setAside) parts.push(t("store.setAside", { key: news.setAside }));
    if (news.backupLost) parts.push(t("store.noBackup"));
  }
  return parts.join(" ");
}
