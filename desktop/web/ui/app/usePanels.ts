// Which panels and overlays show: the inspector and its tab, the settings
// dialog and the command palette. The inspector starts open on a wide window.
import { useState } from "react";
import type { AppController, InspectorTab } from "./controller-types";

export type Panels = Pick<
  AppController,
  | "inspectorOpen"
  | "setInspectorOpen"
  | "toggleInspector"
  | "inspectorTab"
  | "setInspectorTab"
  | "openSkillsTab"
  | "settingsOpen"
  | "setSettingsOpen"
  | "paletteOpen"
  | "setPaletteOpen"
>;

export function usePanels(): Panels {
  const [inspectorOpen, setInspectorOpen] = useState(() => (globalThis.innerWidth ?? 0) >= 1280);
  const [inspectorTab, setInspectorTab] = useState<InspectorTab>("tasks");
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  return {
    inspectorOpen,
    setInspectorOpen,
    toggleInspector: () => setInspectorOpen((open) => !open),
    inspectorTab,
    setInspectorTab,
    openSkillsTab: () => {
      setInspectorTab("skills");
      setInspectorOpen(true);
    },
    settingsOpen,
    setSettingsOpen,
    paletteOpen,
    setPaletteOpen,
  };
}
