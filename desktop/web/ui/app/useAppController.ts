// The application controller: it composes the hooks that own the interface's
// state, one concern each (preferences, panels, session and sign-in, runs,
// conversations, launch at login, window controls, shortcuts and host events,
// updates), into the one value the screens render. A piece
// of state is written only by the hook that owns it; the others get its value
// and its operations.
import { useRef } from "react";
import { callHostCommand, inDesktopShell } from "../../engine/host";
import { useLanguage } from "../lang/language";
import { useUpdater } from "../updates/useUpdater";
import type { AppController } from "./controller-types";
import { usePreferences } from "./usePreferences";
import { usePanels } from "./usePanels";
import { useSession } from "./useSession";
import { useRuns } from "./useRuns";
import { agentId, useConversations } from "./useConversations";
import { useLaunchAtLogin } from "./useLaunchAtLogin";
import { useWindowControls } from "./useWindowControls";
import { useShortcuts, type ShortcutTarget } from "./useShortcuts";
import { paletteActions } from "./palette-actions";

export function useAppController(): AppController {
  const { t } = useLanguage();
  const prefs = usePreferences();
  const panels = usePanels();
  const closeSettings = () => panels.setSettingsOpen(false);
  // The session stops a run when it ends, and the runs are made after it.
  const stopRunRef = useRef(() => {});
  const session = useSession({ loadSkills: prefs.loadSkills, stopRun: () => stopRunRef.current(), closeSettings });
  const runs = useRuns(session, prefs);
  stopRunRef.current = runs.stopRun;
  const conversations = useConversations(session, runs, closeSettings);
  const updater = useUpdater(session.appState === "ready");
  const launch = useLaunchAtLogin(session.appState === "ready");
  const windowControls = useWindowControls();
  // What the hooks hand one another (the service client, the session's setters, the
  // saving) stays among them: the screens get values and operations only.
  const { client: _client, selectModel: _selectModel, setBanner: _setBanner, setAccount: _setAccount, ...sessionView } =
    session;
  const { flushSaves, ...conversationsView } = conversations;

  const controller: AppController = {
    ...sessionView,
    ...conversationsView,
    ...prefs,
    ...panels,
    ...launch,
    ...windowControls,
    desktop: inDesktopShell(),
    agentId,
    streaming: runs.streaming,
    liveRun: runs.liveRun,
    stopRun: runs.stopRun,
    decideApproval: runs.decideApproval,
    visionEnabled: !!session.selectedModel?.corvane?.capabilities?.includes("vision"),
    paletteActions: paletteActions(
      {
        newChat: conversations.newChat,
        reloadCatalog: session.reloadCatalog,
        openSkillsTab: panels.openSkillsTab,
        openSettings: () => panels.setSettingsOpen(true),
        toggleInspector: panels.toggleInspector,
        selectedSkillCount: prefs.selectedSkills.length,
        inspectorOpen: panels.inspectorOpen,
      },
      t,
    ),
    updater,
    reloadPage: () => {
      flushSaves();
      globalThis.location?.reload();
    },
    quit: async () => {
      flushSaves();
      // A quit the host refuses leaves the window open, which the user sees.
      await callHostCommand("plugin:process|exit", { code: 0 }).catch(() => {});
    },
  };

  // Handlers registered once read the latest controller through this reference.
  const latest = useRef<ShortcutTarget>({ controller, flushSaves });
  latest.current = { controller, flushSaves };
  useShortcuts(latest);

  return controller;
}
