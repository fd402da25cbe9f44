import { formatAmount } from "../../engine/service/service-client";
import type { AccountSummary } from "../../engine/service/wire-types";
import type { Translate } from "./translate-type";

/** The balance text, or `missing` when there is no account or no usable number. */
export function balanceText(
  me: AccountSummary | null,
  t: Translate,
  missing = "—",
): string {
  const milli = me?.available_milli;
  if (typeof milli !== "number" || !Number.isFinite(milli)) return missing;
  return t("chat.credits", { value: formatAmount(milli / 1000) });
}
