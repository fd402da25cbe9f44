// The application controller: the one owner of interface state. It restores
// the device session, loads the account and catalog, owns the conversation
// list and the preferences, starts and stops runs, answers the window's close
// request and the tray's menu commands, and handles the shortcuts. Screens
// only render what it returns.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type {
  Attachment,
  PermissionMode,
  Skill,
  Thread,
  WorkModeId,
} from "../../engine/conversation";
import type {
  AccountSummary,
  DeviceSession,
  ModelEntry,
  SessionUser,
} from "../../engine/service/wire-types";
import { ApiError, createServiceClient, describeError, type ServiceClient } from "../../engine/service/service-client";
import { clearSession, getBaseUrl, saveSession, setBaseUrl } from "../../engine/service/session-store";
import { takeSessionLoad } from "./early-session";
import { markOpened, newAssistantMessage, newThread, newUserMessage } from "../../engine/run/records";
import { newRunControl, resolveApproval, stopRun as stopControl } from "../../engine/run/run-control";
import { runAgent, type RunSetup, type ThreadsUpdate } from "../../engine/run/run-agent";
import { getSkillsDir, listSkills } from "../../engine/run/request-assembly";
import { callHostCommand, inDesktopShell } from "../../engine/host";
import { useLanguage } from "../lang/language";
import { useUpdater } from "../updates/useUpdater";
import type {
  AppController,
  AppState,
  InspectorTab,
  LiveRun,
} from "./controller-types";
import type { PaletteAction } from "../palette/palette-action";
import type { Theme } from "../shared/theme";
import {
  readStoredThreads,
  removeStoredThreads,
  prepareThreadsJson,
  saveThreads,
  threadSaveDelay,
  threadTitle,
  type SaveSession,
} from "./thread-store";
import { storageNoticeText, untoldNews, withNews, type StoreNews } from "./storage-notice";
import {
  applyTheme,
  prefKeys,
  readCloseToTray,
  readPref,
  readStartPrefs,
  removePref,
  writePref,
} from "./preferences";
import { saveNowEvent, savesWrittenEvent, subscribe, tellHostTheme } from "../shared/window-events";
import { claimEscape, overlayShown } from "../shared/overlay-escape";
import { forgetAnswersMarkup, forgetMarkup } from "../chat/answer-markup-cache";

/** Host commands fail with their error text itself; service calls with an error. */
const failureText = (error: unknown) => (typeof error === "string" ? error : describeError(error));

const emptyUser: SessionUser = { id: "", email: "", name: null };
const agentId: WorkModeId = "auto";

function initialState() {
  const stored = readStoredThreads();
  const prefs = readStartPrefs();
  return {
    // The conversation open at start is opened again.
    threads: prefs.activeThreadId ? markOpened(stored.threads, prefs.activeThreadId) : stored.threads,
    saveSession: { pendingBackup: stored.unreadable, filled: stored.filled } as SaveSession,
    prefs,
    inspectorOpen: (globalThis.innerWidth ?? 0) >= 1280,
  };
}

export function useAppController(): AppController {
  const { t } = useLanguage();
  const [initial] = useState(initialState);

  const [appState, setAppState] = useState<AppState>("boot");
  const [baseUrl, setBaseUrlState] = useState(getBaseUrl);
  const [session, setSession] = useState<DeviceSession | null>(null);
  const [me, setMe] = useState<AccountSummary | null>(null);
  const [models, setModels] = useState<ModelEntry[]>([]);
  const [notice, setNotice] = useState("");
  const [banner, setBanner] = useState("");
  const [storeNews, setStoreNews] = useState<StoreNews | null>(null);
  const [unsavedIds, setUnsavedIds] = useState<string[]>([]);

  const [threads, setThreads] = useState<Thread[]>(initial.threads);
  const [activeThreadId, setActiveThreadId] = useState<string | null>(initial.prefs.activeThreadId);
  const [selectedModelId, setSelectedModelId] = useState(initial.prefs.modelId);
  const [streaming, setStreamingState] = useState(false);
  const [liveRun, setLiveRun] = useState<LiveRun | null>(null);
  const [attachments, setAttachments] = useState<Attachment[]>([]);
  const [composerFocus, setComposerFocus] = useState(0);
  const [skills, setSkills] = useState<Skill[]>([]);
  const [selectedSkills, setSelectedSkills] = useState<string[]>(initial.prefs.selectedSkills);
  const [skillsDir, setSkillsDir] = useState("");
  const [workspace, setWorkspace] = useState(initial.prefs.workspace);
  const [customInstructions, setCustomInstructions] = useState(initial.prefs.customInstructions);
  const [permission, setPermission] = useState<PermissionMode>(initial.prefs.permission);
  const [theme, setTheme] = useState<Theme>(initial.prefs.theme);
  const [inspectorOpen, setInspectorOpen] = useState(initial.inspectorOpen);
  const [inspectorTab, setInspectorTab] = useState<InspectorTab>("tasks");
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [closeToTray, setCloseToTrayState] = useState(readCloseToTray);

  const updater = useUpdater(appState === "ready");

  const clientRef = useRef<ServiceClient | null>(null);
  const controlRef = useRef(newRunControl());
  const runTokenRef = useRef(0);
  const streamingRef = useRef(false);
  const threadsRef = useRef(threads);
  threadsRef.current = threads;
  const saveTimerRef = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  // What the store gave up that the user was told of: each thing once a session.
  const toldRef = useRef(new Set<string>());

  // Derived values
  const selectedModel = useMemo(
    () => models.find((m) => m.id === selectedModelId) ?? models[0] ?? null,
    [models, selectedModelId],
  );
  const activeThread = useMemo(
    () => threads.find((thread) => thread.id === activeThreadId) ?? null,
    [threads, activeThreadId],
  );
  const user = session?.user ?? emptyUser;
  const userName = session?.user?.name || session?.user?.email || t("app.you");
  const visionEnabled = !!selectedModel?.corvane?.capabilities?.includes("vision");

  // Persistence: preferences at once (and once at start), the list 500 ms after its last change.
  useEffect(() => {
    if (activeThreadId) writePref(prefKeys.activeThread, activeThreadId);
    else removePref(prefKeys.activeThread);
  }, [activeThreadId]);
  useEffect(() => {
    if (selectedModelId) writePref(prefKeys.modelId, selectedModelId);
  }, [selectedModelId]);
  useEffect(() => writePref(prefKeys.skills, JSON.stringify(selectedSkills)), [selectedSkills]);
  useEffect(() => writePref(prefKeys.workspace, workspace), [workspace]);
  useEffect(() => writePref(prefKeys.instructions, customInstructions), [customInstructions]);
  useEffect(() => writePref(prefKeys.permission, permission), [permission]);
  useEffect(() => {
    writePref(prefKeys.theme, theme);
    applyTheme(theme);
    tellHostTheme(theme);
  }, [theme]);

  const runSave = useCallback((list: Thread[]) => {
    const report = saveThreads(list, initial.saveSession);
    const { unsaved } = report;
    setUnsavedIds((current) => (current.join("\n") === unsaved.join("\n") ? current : unsaved));
    const news = untoldNews(report, toldRef.current);
    setStoreNews((current) => (current || news ? withNews(current, report, news) : current));
  }, [initial]);

  // While an answer streams the list is not written: every write serialises it whole, and
  // a long answer would be written again and again as it grows. It is written once the answer
  // ends (the quit handshake writes it at once).
  const unsavedRef = useRef(false);
  const firstListRef = useRef(threads);
  useEffect(() => {
    if (threads !== firstListRef.current) unsavedRef.current = true;
    firstListRef.current = threads;
    clearTimeout(saveTimerRef.current);
    saveTimerRef.current = undefined;
    if (streaming) return;
    // The conversations changed since the last save are serialised first, a slice per task.
    let cancelPrepare = () => {};
    saveTimerRef.current = setTimeout(() => {
      const list = threadsRef.current;
      cancelPrepare = prepareThreadsJson(
        list,
        (step) => {
          saveTimerRef.current = setTimeout(step, 0);
        },
        () => {
          saveTimerRef.current = undefined;
          unsavedRef.current = false;
          runSave(list);
        },
      );
    }, threadSaveDelay);
    return () => {
      clearTimeout(saveTimerRef.current);
      cancelPrepare();
    };
  }, [threads, streaming, runSave]);

  /** Writes a pending save now (before the app ends). */
  const flushSaves = useCallback(() => {
    if (saveTimerRef.current === undefined && !unsavedRef.current) return;
    clearTimeout(saveTimerRef.current);
    saveTimerRef.current = undefined;
    unsavedRef.current = false;
    runSave(threadsRef.current);
  }, [runSave]);

  // Runs
  const setStreaming = (on: boolean) => {
    streamingRef.current = on;
    setStreamingState(on);
    if (!on) setLiveRun(null);
  };

  const stopRun = () => {
    runTokenRef.current += 1;
    stopControl(controlRef.current);
    if (streamingRef.current) setStreaming(false);
  };

  const onSession = useCallback((next: DeviceSession) => {
    setSession(next);
    saveSession(next).catch(() => {});
  }, []);

  const startRun = (thread: Thread, messageId: string, modelId: string) => {
    const token = ++runTokenRef.current;
    const mine = () => runTokenRef.current === token;
    const setup: RunSetup = {
      client: clientRef.current,
      workspace,
      permission,
      skills: skills.filter((skill) => selectedSkills.includes(skill.id)),
      customInstructions,
      model: selectedModel,
      control: controlRef.current,
      patchThreads: (update: ThreadsUpdate) => setThreads(update),
      setStreaming: (on) => {
        if (mine()) setStreaming(on);
      },
      setBanner: (text) => {
        if (mine()) setBanner(text);
      },
      setAccount: setMe,
    };
    if (!setup.client) return;
    setLiveRun({ threadId: thread.id, messageId, workspace, permission });
    streamingRef.current = true;
    void runAgent(thread, messageId, modelId, setup);
  };

  const sendMessage = (text: string, files: Attachment[]) => {
    if (!selectedModel || streamingRef.current || !clientRef.current) return;
    const modelId = selectedModel.id;
    const base = activeThread ?? newThread(agentId, modelId);
    const userMessage = newUserMessage(text, agentId, modelId, files);
    const assistant = newAssistantMessage(agentId, modelId);
    const updated: Thread = {
      ...base,
      title: base.messages.length === 0 ? threadTitle(text) : base.title,
      agentId,
      modelId,
      updatedAt: Date.now(),
      messages: [...base.messages, userMessage, assistant],
    };
    setThreads((list) =>
      list.some((thread) => thread.id === updated.id)
        ? list.map((thread) => (thread.id === updated.id ? updated : thread))
        : [updated, ...list],
    );
    setActiveThreadId(updated.id);
    setAttachments([]);
    startRun(updated, assistant.id, modelId);
  };

  const regenerate = () => {
    if (!activeThread || !selectedModel || streamingRef.current || !clientRef.current) return;
    const index = activeThread.messages.map((m) => m.role).lastIndexOf("assistant");
    if (index < 0) return;
    const modelId = selectedModel.id;
    const assistant = newAssistantMessage(agentId, modelId);
    forgetAnswersMarkup(activeThread.messages.slice(index).map((message) => message.content));
    const updated: Thread = {
      ...activeThread,
      agentId,
      modelId,
      updatedAt: Date.now(),
      messages: [...activeThread.messages.slice(0, index), assistant],
    };
    setThreads((list) => list.map((thread) => (thread.id === updated.id ? updated : thread)));
    startRun(updated, assistant.id, modelId);
  };

  const decideApproval = (_messageId: string, stepId: string, allow: boolean) =>
    resolveApproval(controlRef.current, stepId, allow);

  const newChat = () => {
    stopRun();
    setAttachments([]);
    setActiveThreadId(null);
    setBanner("");
    // What the user types next is the new chat's first request.
    setComposerFocus((n) => n + 1);
  };

  const selectThread = (id: string) => {
    const thread = threadsRef.current.find((item) => item.id === id);
    // Already open: nothing to do, and the answer being streamed goes on.
    if (!thread || id === activeThreadId) return;
    if (streamingRef.current) stopRun();
    setActiveThreadId(id);
    setThreads((list) => markOpened(list, id));
    if (models.some((m) => m.id === thread.modelId)) setSelectedModelId(thread.modelId);
  };

  const deleteThread = (id: string) => {
    const deleted = threadsRef.current.find((thread) => thread.id === id);
    if (deleted) forgetAnswersMarkup(deleted.messages.map((message) => message.content));
    if (id === activeThreadId) {
      stopRun();
      setActiveThreadId(null);
    }
    setThreads((list) => list.filter((thread) => thread.id !== id));
  };

  const changeModel = (id: string) => {
    setSelectedModelId(id);
    if (activeThreadId) {
      setThreads((list) => list.map((thread) => (thread.id === activeThreadId ? { ...thread, modelId: id } : thread)));
    }
  };

  // Session and account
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

  const loadAccount = async (client: ServiceClient) => {
    const [account, catalog] = await Promise.all([client.me(), client.models()]);
    setMe(account);
    setModels(catalog);
    const stored = readPref(prefKeys.modelId) ?? "";
    const pick = catalog.find((m) => m.id === stored) ?? catalog[0];
    if (pick) {
      setSelectedModelId(pick.id);
      writePref(prefKeys.modelId, pick.id);
    }
    setAppState("ready");
    void loadSkills();
  };

  const bootStarted = useRef(false);
  useEffect(() => {
    if (bootStarted.current) return;
    bootStarted.current = true;
    void (async () => {
      const stored = await takeSessionLoad();
      if (!stored) {
        setAppState("login");
        return;
      }
      const client = createServiceClient(getBaseUrl(), stored, onSession);
      clientRef.current = client;
      try {
        await loadAccount(client);
        // A refresh may have replaced the session during the load.
        setSession(client.session);
      } catch (error) {
        clientRef.current = null;
        if (error instanceof ApiError && (error.status === 401 || error.status === 403)) {
          // The service already refused the session: sign in again even if deleting it fails.
          await clearSession().catch(() => {});
          setNotice(t("app.sessionEnded"));
          setAppState("login");
        } else {
          setNotice(describeError(error));
          setAppState("offline");
        }
      }
    })();
    // Boot runs once; later renders never start it again, so its dependencies stay empty.
  }, []);

  const completeSignIn = async (next: DeviceSession, server: string) => {
    const address = setBaseUrl(server);
    setBaseUrlState(address);
    setNotice("");
    setAppState("boot");
    await saveSession(next).catch(() => {});
    setSession(next);
    const client = createServiceClient(address, next, onSession);
    clientRef.current = client;
    try {
      await loadAccount(client);
      setBanner("");
    } catch (error) {
      setNotice(describeError(error));
      setAppState("offline");
    }
  };

  const dropSignedInState = () => {
    clientRef.current = null;
    setSession(null);
    setMe(null);
    setModels([]);
    setSettingsOpen(false);
    setAppState("login");
  };

  const signOut = async () => {
    stopRun();
    try {
      await clearSession();
      setNotice("");
    } catch (error) {
      // The session is dropped here even so: it must not stay usable in this window.
      setNotice(failureText(error));
    }
    dropSignedInState();
  };

  const changeServer = async (server: string): Promise<string | null> => {
    try {
      await clearSession();
    } catch (error) {
      return failureText(error);
    }
    stopRun();
    setBaseUrlState(setBaseUrl(server));
    setNotice("");
    dropSignedInState();
    return null;
  };

  const reloadPage = () => {
    flushSaves();
    globalThis.location?.reload();
  };

  const reloadCatalog = async () => {
    const client = clientRef.current;
    if (!client) return;
    setBanner("");
    try {
      const catalog = await client.models();
      setModels(catalog);
      if (catalog[0] && !catalog.some((m) => m.id === selectedModelId)) setSelectedModelId(catalog[0].id);
      setMe(await client.me());
    } catch (error) {
      setBanner(describeError(error));
    }
  };

  const openSkillsTab = () => {
    setInspectorTab("skills");
    setInspectorOpen(true);
  };

  const toggleSkill = (id: string) =>
    setSelectedSkills((ids) => (ids.includes(id) ? ids.filter((item) => item !== id) : [...ids, id]));

  const clearThreads = () => {
    stopRun();
    setThreads([]);
    setActiveThreadId(null);
    removeStoredThreads();
    forgetMarkup();
    setSettingsOpen(false);
  };

  const quit = async () => {
    flushSaves();
    await callHostCommand("plugin:process|exit", { code: 0 }).catch(() => {});
  };

  const setCloseToTray = (on: boolean) => {
    writePref(prefKeys.closeToTray, on ? "1" : "0");
    setCloseToTrayState(on);
  };

  const toggleTheme = () => setTheme((current) => (current === "dark" ? "light" : "dark"));
  const toggleInspector = () => setInspectorOpen((open) => !open);

  const paletteActions: PaletteAction[] = [
    { id: "new", label: t("palette.newChat"), detail: "Ctrl N", run: newChat },
    { id: "models", label: t("palette.models"), detail: t("palette.modelsDetail"), run: () => void reloadCatalog() },
    {
      id: "skills",
      label: t("palette.skills"),
      detail: t("palette.skillsDetail", { n: selectedSkills.length }),
      run: openSkillsTab,
    },
    { id: "settings", label: t("palette.settings"), detail: t("palette.settingsDetail"), run: () => setSettingsOpen(true) },
    {
      id: "inspector",
      label: inspectorOpen ? t("palette.inspectorClose") : t("palette.inspectorOpen"),
      detail: t("palette.inspectorDetail"),
      run: toggleInspector,
    },
  ];

  const controller: AppController = {
    appState,
    baseUrl,
    session,
    user,
    userName,
    me,
    models,
    selectedModel,
    notice,
    banner,
    storageNotice: storageNoticeText(unsavedIds, storeNews, threads, t),
    dismissStorageNotice: () => setStoreNews(null),
    threads,
    activeThreadId,
    activeThread,
    agentId,
    streaming,
    liveRun,
    attachments,
    setAttachments,
    composerFocus,
    visionEnabled,
    permission,
    setPermission,
    skills,
    selectedSkills,
    skillsDir,
    workspace,
    setWorkspace,
    customInstructions,
    setCustomInstructions,
    theme,
    setTheme,
    toggleTheme,
    inspectorOpen,
    setInspectorOpen,
    toggleInspector,
    inspectorTab,
    setInspectorTab,
    settingsOpen,
    setSettingsOpen,
    paletteOpen,
    setPaletteOpen,
    paletteActions,
    updater,
    loadSkills,
    completeSignIn,
    sendMessage,
    regenerate,
    stopRun,
    decideApproval,
    newChat,
    selectThread,
    deleteThread,
    changeModel,
    signOut,
    changeServer,
    reloadPage,
    reloadCatalog,
    openSkillsTab,
    toggleSkill,
    clearThreads,
    quit,
    closeToTray,
    setCloseToTray,
  };

  // Handlers registered once read the latest controller through this reference.
  const latest = useRef(controller);
  latest.current = controller;
  const flushRef = useRef(flushSaves);
  flushRef.current = flushSaves;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const c = latest.current;
      const mod = event.ctrlKey || event.metaKey;
      const key = event.key.toLowerCase();
      if (mod && key === "k") {
        event.preventDefault();
        c.setPaletteOpen(!c.paletteOpen);
      } else if (mod && key === "n") {
        event.preventDefault();
        c.newChat();
      } else if (mod && event.key === ",") {
        event.preventDefault();
        c.setSettingsOpen(true);
      } else if (event.key === "Escape") {
        // Only the overlay on top closes: a confirm or the update dialog over
        // the settings answers the key itself and leaves the settings open.
        if (!overlayShown()) {
          c.setPaletteOpen(false);
          c.setSettingsOpen(false);
        } else if (claimEscape(event, "palette")) c.setPaletteOpen(false);
        else if (claimEscape(event, "settings")) c.setSettingsOpen(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useEffect(() => {
    if (!inDesktopShell()) return;
    const undo = [
      subscribe("cv://menu", (payload) => {
        const c = latest.current;
        if (payload === "new-chat") c.newChat();
        else if (payload === "settings") c.setSettingsOpen(true);
        else if (payload === "check-updates") c.updater.check(true);
      }),
      subscribe("window://close-requested", () => void answerCloseRequest(() => flushRef.current())),
      subscribe(saveNowEvent, () => {
        flushRef.current();
        callHostCommand("plugin:event|emit", { event: savesWrittenEvent, payload: null }).catch(() => {});
      }),
    ];
    return () => undo.forEach((stop) => stop());
  }, []);

  return controller;
}

/** Close to tray hides the window, or minimizes it while no tray exists (it
 * must stay reachable); otherwise the window goes, after the pending saves. */
async function answerCloseRequest(flush: () => void): Promise<void> {
  if (!readCloseToTray()) {
    flush();
    await callHostCommand("plugin:window|destroy").catch(() => {});
    return;
  }
  const tray = await callHostCommand("plugin:tray|get_by_id", { id: "main" }).catch(() => null);
  await callHostCommand(tray == null ? "plugin:window|minimize" : "plugin:window|hide").catch(() => {});
}
