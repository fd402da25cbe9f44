// The main screen's line about what the conversation store could not keep.
import type { Thread } from "../../engine/types";
import type { TextVars } from "../lang/translate";
import type { SaveLoss } from "./thread-store";

const lossKeys: Record<Exclude<SaveLoss, "">, string> = {
  shed: "store.shed",
  "shed-no-backup": "store.shedNoBackup",
  "no-backup": "store.noBackup",
};

/** Names the conversations kept in memory only (those still in the list),
 * then the older data given up, if any; "" when nothing was lost. */
export function storageNoticeText(
  unsavedIds: readonly string[],
  loss: SaveLoss,
  threads: readonly Thread[],
  t: (key: string, vars?: TextVars) => string,
): string {
  const titles = unsavedIds.flatMap((id) => {
    const thread = threads.find((item) => item.id === id);
    return thread ? ["\u201c" + (thread.title || t("app.threadNew")) + "\u201d"] : [];
  });
  const parts: string[] = [];
  if (titles.length > 0) parts.push(t("store.tooLarge", { titles: titles.join(", ") }));
  if (loss) parts.push(t(lossKeys[loss]));
  return parts.join(" ");
}
