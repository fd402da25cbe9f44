// The command palette's five entries, worded in the current language.
import type { PaletteAction } from "../palette/palette-action";
import type { Translate } from "../shared/translate-type";

export interface PaletteTargets {
  newChat(): void;
  reloadCatalog(): Promise<void>;
  openSkillsTab(): void;
  openSettings(): void;
  toggleInspector(): void;
  selectedSkillCount: number;
  inspectorOpen: boolean;
}

export function paletteActions(p: PaletteTargets, t: Translate): PaletteAction[] {
  return [
    { id: "new", label: t("palette.newChat"), detail: "Ctrl N", run: p.newChat },
    { id: "models", label: t("palette.models"), detail: t("palette.modelsDetail"), run: () => void p.reloadCatalog() },
    {
      id: "skills",
      label: t("palette.skills"),
      detail: t("palette.skillsDetail", { n: p.selectedSkillCount }),
      run: p.openSkillsTab,
    },
    { id: "settings", label: t("palette.settings"), detail: t("palette.settingsDetail"), run: p.openSettings },
    {
      id: "inspector",
      label: p.inspectorOpen ? t("palette.inspectorClose") : t("palette.inspectorOpen"),
      detail: t("palette.inspectorDetail"),
      run: p.toggleInspector,
    },
  ];
}
