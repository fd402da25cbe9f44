// The user's preferences: theme, workspace, instructions, permission, the skills
// and the ones switched on, and closing to the tray. Each is stored the moment it
// changes; the theme is also applied to the page and told to the host.
import { useEffect, useState } from "react";
import type { PermissionMode, Skill } from "../../engine/conversation";
import { getSkillsDir, listSkills } from "../../engine/run/request-assembly";
import type { AppController } from "./controller-types";
import type { Theme } from "../shared/theme";
import { applyTheme, prefKeys, readCloseToTray, readStartPrefs, writePref } from "./preferences";
import { tellHostTheme } from "../shared/window-events";
import { chooseWorkspace, openSkillsFolder, type PromptText } from "./folder-actions";
import { useLanguage } from "../lang/language";

export type Preferences = Pick<
  AppController,
  | "theme"
  | "setTheme"
  | "toggleTheme"
  | "workspace"
  | "setWorkspace"
  | "chooseWorkspace"
  | "customInstructions"
  | "setCustomInstructions"
  | "permission"
  | "setPermission"
  | "skills"
  | "selectedSkills"
  | "skillsDir"
  | "loadSkills"
  | "toggleSkill"
  | "openSkillsFolder"
  | "closeToTray"
  | "setCloseToTray"
>;

export function usePreferences(): Preferences {
  const { t } = useLanguage();
  const [start] = useState(readStartPrefs);
  const [skills, setSkills] = useState<Skill[]>([]);
  const [selectedSkills, setSelectedSkills] = useState<string[]>(start.selectedSkills);
  const [skillsDir, setSkillsDir] = useState("");
  const [workspace, setWorkspace] = useState(start.workspace);
  const [customInstructions, setCustomInstructions] = useState(start.customInstructions);
  const [permission, setPermission] = useState<PermissionMode>(start.permission);
  const [theme, setTheme] = useState<Theme>(start.theme);
  const [closeToTray, setCloseToTrayState] = useState(readCloseToTray);

  useEffect(() => writePref(prefKeys.skills, JSON.stringify(selectedSkills)), [selectedSkills]);
  useEffect(() => writePref(prefKeys.workspace, workspace), [workspace]);
  useEffect(() => writePref(prefKeys.instructions, customInstructions), [customInstructions]);
  useEffect(() => writePref(prefKeys.permission, permission), [permission]);
  useEffect(() => {
    writePref(prefKeys.theme, theme);
    applyTheme(theme);
    tellHostTheme(theme);
  }, [theme]);

  const loadSkills = async () => {
    try {
      const list = await listSkills();
      setSkills(list);
      setSelectedSkills((ids) => {
        const kept = ids.filter((id) => list.some((skill) => skill.id === id));
        return kept.length === ids.length ? ids : kept;
      });
    } catch {
      setSkills([]);
    }
    try {
      setSkillsDir(await getSkillsDir());
    } catch {
      setSkills([]);
    }
  };

  const setCloseToTray = (on: boolean) => {
    writePref(prefKeys.closeToTray, on ? "1" : "0");
    setCloseToTrayState(on);
  };

  const chooseWorkspaceFolder = async (prompt: PromptText) => {
    const path = await chooseWorkspace(workspace, prompt, {
      pickTitle: t("inspector.pickFolderTitle"),
      promptTitle: t("inspector.workspacePrompt"),
      save: t("settings.save"),
    });
    if (path !== null) setWorkspace(path);
  };

  return {
    theme,
    setTheme,
    toggleTheme: () => setTheme((current) => (current === "dark" ? "light" : "dark")),
    workspace,
    setWorkspace,
    chooseWorkspace: chooseWorkspaceFolder,
    customInstructions,
    setCustomInstructions,
    permission,
    setPermission,
    skills,
    selectedSkills,
    skillsDir,
    loadSkills,
    toggleSkill: (id) =>
      setSelectedSkills((ids) => (ids.includes(id) ? ids.filter((item) => item !== id) : [...ids, id])),
    openSkillsFolder: () => void openSkillsFolder(skillsDir),
    closeToTray,
    setCloseToTray,
  };
}
