// The conversations: the list and the open one, the composer's attachments, and
// the store that keeps the list (written 500 ms after its last change, never
// while an answer streams, and at once before the app ends). Sending and
// regenerating write the conversation here and hand the run to the runs.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Attachment, Thread, WorkModeId } from "../../engine/conversation";
import { markOpened, newAssistantMessage, newThread, newUserMessage } from "../../engine/run/records";
import { useLanguage } from "../lang/language";
import { forgetAnswersMarkup, forgetMarkup } from "../chat/answer-markup-cache";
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
import { prefKeys, readPref, removePref, writePref } from "./preferences";
import type { AppController } from "./controller-types";
import type { Runs } from "./useRuns";
import type { Session } from "./useSession";

export const agentId: WorkModeId = "auto";

export interface Conversations
  extends Pick<
    AppController,
    | "threads"
    | "activeThreadId"
    | "activeThread"
    | "attachments"
    | "setAttachments"
    | "composerFocus"
    | "storageNotice"
    | "dismissStorageNotice"
    | "sendMessage"
    | "regenerate"
    | "newChat"
    | "selectThread"
    | "deleteThread"
    | "changeModel"
    | "clearThreads"
  > {
  /** Writes a pending save now (before the app ends). */
  flushSaves(): void;
}

function startThreads() {
  const stored = readStoredThreads();
  const activeThreadId = readPref(prefKeys.activeThread);
  return {
    // The conversation open at start is opened again.
    threads: activeThreadId ? markOpened(stored.threads, activeThreadId) : stored.threads,
    activeThreadId,
    saveSession: { pendingBackup: stored.unreadable, filled: stored.filled } as SaveSession,
  };
}

export function useConversations(session: Session, runs: Runs, closeSettings: () => void): Conversations {
  const { t } = useLanguage();
  const [start] = useState(startThreads);
  const [threads, setThreads] = useState<Thread[]>(start.threads);
  const [activeThreadId, setActiveThreadId] = useState<string | null>(start.activeThreadId);
  const [attachments, setAttachments] = useState<Attachment[]>([]);
  const [composerFocus, setComposerFocus] = useState(0);
  const [storeNews, setStoreNews] = useState<StoreNews | null>(null);
  const [unsavedIds, setUnsavedIds] = useState<string[]>([]);

  const threadsRef = useRef(threads);
  threadsRef.current = threads;
  const saveTimerRef = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  // What the store gave up that the user was told of: each thing once a session.
  const toldRef = useRef(new Set<string>());

  const activeThread = useMemo(
    () => threads.find((thread) => thread.id === activeThreadId) ?? null,
    [threads, activeThreadId],
  );

  useEffect(() => {
    if (activeThreadId) writePref(prefKeys.activeThread, activeThreadId);
    else removePref(prefKeys.activeThread);
  }, [activeThreadId]);

  const runSave = useCallback((list: Thread[]) => {
    const report = saveThreads(list, start.saveSession);
    const { unsaved } = report;
    setUnsavedIds((current) => (current.join("\n") === unsaved.join("\n") ? current : unsaved));
    const news = untoldNews(report, toldRef.current);
    setStoreNews((current) => (current || news ? withNews(current, report, news) : current));
  }, [start]);

  // While an answer streams the list is not written: every write serialises it whole, and
  // a long answer would be written again and again as it grows. It is written once the answer
  // ends (the quit handshake writes it at once).
  const unsavedRef = useRef(false);
  const firstListRef = useRef(threads);
  const { streaming } = runs;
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

  const flushSaves = useCallback(() => {
    if (saveTimerRef.current === undefined && !unsavedRef.current) return;
    clearTimeout(saveTimerRef.current);
    saveTimerRef.current = undefined;
    unsavedRef.current = false;
    runSave(threadsRef.current);
  }, [runSave]);

  const { selectedModel, models } = session;
  const canStart = () => !runs.running() && !!session.client();

  const sendMessage = (text: string, files: Attachment[]) => {
    if (!selectedModel || !canStart()) return;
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
    runs.startRun({ thread: updated, messageId: assistant.id, modelId, patchThreads: setThreads });
  };

  const regenerate = () => {
    if (!activeThread || !selectedModel || !canStart()) return;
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
    runs.startRun({ thread: updated, messageId: assistant.id, modelId, patchThreads: setThreads });
  };

  const newChat = () => {
    runs.stopRun();
    setAttachments([]);
    setActiveThreadId(null);
    session.setBanner("");
    // What the user types next is the new chat's first request.
    setComposerFocus((n) => n + 1);
  };

  const selectThread = (id: string) => {
    const thread = threadsRef.current.find((item) => item.id === id);
    // Already open: nothing to do, and the answer being streamed goes on.
    if (!thread || id === activeThreadId) return;
    if (runs.running()) runs.stopRun();
    setActiveThreadId(id);
    setThreads((list) => markOpened(list, id));
    if (models.some((m) => m.id === thread.modelId)) session.selectModel(thread.modelId);
  };

  const deleteThread = (id: string) => {
    const deleted = threadsRef.current.find((thread) => thread.id === id);
    if (deleted) forgetAnswersMarkup(deleted.messages.map((message) => message.content));
    if (id === activeThreadId) {
      runs.stopRun();
      setActiveThreadId(null);
    }
    setThreads((list) => list.filter((thread) => thread.id !== id));
  };

  const changeModel = (id: string) => {
    session.selectModel(id);
    if (activeThreadId) {
      setThreads((list) => list.map((thread) => (thread.id === activeThreadId ? { ...thread, modelId: id } : thread)));
    }
  };

  const clearThreads = () => {
    runs.stopRun();
    setThreads([]);
    setActiveThreadId(null);
    removeStoredThreads();
    forgetMarkup();
    closeSettings();
  };

  return {
    threads,
    activeThreadId,
    activeThread,
    attachments,
    setAttachments,
    composerFocus,
    storageNotice: storageNoticeText(unsavedIds, storeNews, threads, t),
    dismissStorageNotice: () => setStoreNews(null),
    sendMessage,
    regenerate,
    newChat,
    selectThread,
    deleteThread,
    changeModel,
    clearThreads,
    flushSaves,
  };
}
