// The run in progress and its approvals. One run at a time: each start takes a
// new token, and a run whose token is no longer the latest (stopped, or replaced
// by a newer one) changes nothing that the screens show.
import { useRef, useState } from "react";
import type { Thread } from "../../engine/conversation";
import { newRunControl, resolveApproval, stopRun as stopControl } from "../../engine/run/run-control";
import { runAgent, type RunSetup, type ThreadsUpdate } from "../../engine/run/run-agent";
import type { AppController, LiveRun } from "./controller-types";
import type { Preferences } from "./usePreferences";
import type { Session } from "./useSession";

export interface RunStart {
  thread: Thread;
  /** The assistant message the run writes into. */
  messageId: string;
  modelId: string;
  /** How the run writes into the conversation list (its owner's writer). */
  patchThreads(update: ThreadsUpdate): void;
}

export interface Runs extends Pick<AppController, "streaming" | "liveRun" | "stopRun" | "decideApproval"> {
  /** True from the moment a run starts, before its first render. */
  running(): boolean;
  startRun(start: RunStart): void;
}

export function useRuns(session: Session, prefs: Preferences): Runs {
  const [streaming, setStreamingState] = useState(false);
  const [liveRun, setLiveRun] = useState<LiveRun | null>(null);
  const controlRef = useRef(newRunControl());
  const runTokenRef = useRef(0);
  const streamingRef = useRef(false);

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

  const startRun = ({ thread, messageId, modelId, patchThreads }: RunStart) => {
    const token = ++runTokenRef.current;
    const mine = () => runTokenRef.current === token;
    const { workspace, permission } = prefs;
    const setup: RunSetup = {
      client: session.client(),
      workspace,
      permission,
      skills: prefs.skills.filter((skill) => prefs.selectedSkills.includes(skill.id)),
      customInstructions: prefs.customInstructions,
      model: session.selectedModel,
      control: controlRef.current,
      patchThreads,
      setStreaming: (on) => {
        if (mine()) setStreaming(on);
      },
      setBanner: (text) => {
        if (mine()) session.setBanner(text);
      },
      setAccount: session.setAccount,
    };
    if (!setup.client) return;
    setLiveRun({ threadId: thread.id, messageId, workspace, permission });
    streamingRef.current = true;
    void runAgent(thread, messageId, modelId, setup);
  };

  return {
    streaming,
    liveRun,
    running: () => streamingRef.current,
    startRun,
    stopRun,
    decideApproval: (_messageId, stepId, allow) => resolveApproval(controlRef.current, stepId, allow),
  };
}
