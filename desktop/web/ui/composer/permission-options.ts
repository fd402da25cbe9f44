import { CirclePlay, ShieldCheck, TriangleAlert, type LucideIcon } from "lucide-react";
import type { PermissionMode } from "../../engine/conversation";

export interface PermissionOption {
  id: PermissionMode;
  labelKey: string;
  descKey: string;
  Icon: LucideIcon;
}

export const permissionOptions: readonly PermissionOption[] = [
  { id: "ask", labelKey: "perm.ask.label", descKey: "perm.ask.desc", Icon: ShieldCheck },
  { id: "auto", labelKey: "perm.auto.label", descKey: "perm.auto.desc", Icon: CirclePlay },
  { id: "full", labelKey: "perm.full.label", descKey: "perm.full.desc", Icon: TriangleAlert },
];

/** The option whose id is the mode; any other stored value shows the first. */
export function currentPermission(mode: string): PermissionOption {
  return permissionOptions.find((option) => option.id === mode) ?? permissionOptions[0];
}
