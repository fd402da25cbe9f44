// What the application controller (`useAppController`) gives the screens. The
// controller's hooks own the interface state, one concern each; components
// receive these values and operations as properties and keep only their own
// small state.
import type { UpdateFlowState } from "../updates/update-types";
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
import type { Theme } from "../shared/theme";
import type { PaletteAction } from "../palette/palette-action";
import type { SignInFlow } from "../sign-in/sign-in-flow";
import type { PromptText } from "./folder-actions";

export type AppState = "boot" | "login" | "offline" | "ready";
export type InspectorTab = "tasks" | "skills" | "context";
export type MenuCommand = "new-chat" | "settings" | "check-updates";

// The update flow's own types live with it; re-exported for the controller's users.
export type { UpdateErrorStage, UpdateFlowState, UpdateStatus } from "../updates/update-types";

/** The run in progress, as it started: the approval details read these rather
 * than the current preferences, which may have changed since. */
export interface LiveRun {
  threadId: string;
  /** The assistant message the run writes into. */
  messageId: string;
  /** As stored (untrimmed); blank means none. */
  workspace: string;
  permission: PermissionMode;
}

/** Result of `changeServer`: null on success, else the error text to show
 * under the server field (the user stays signed in with the old address). */
export type ChangeServerResult = string | null;

export interface AppController {
  // Screen and service
  appState: AppState;
  baseUrl: string;
  session: DeviceSession | null;
  /** The session user, else the empty user. */
  user: SessionUser;
  /** The session user's name, else its email, else t("app.you"). */
  userName: string;
  me: AccountSummary | null;
  models: ModelEntry[];
  selectedModel: ModelEntry | null;
  /** Shown by the sign-in and offline screens. */
  notice: string;
  /** The device sign-in in progress, which the sign-in screen shows. */
  signIn: SignInFlow;
  /** Banner line of the main screen (a failed catalog reload). */
  banner: string;
  /** What the store could not keep: the conversations too large to store
   * (while they exist), then the first loss of older data ("" = none). */
  storageNotice: string;
  /** Closes the notice of what the store gave up (a conversation too large to save stays named). */
  dismissStorageNotice: () => void;

  // Conversations
  threads: Thread[];
  activeThreadId: string | null;
  /** The open conversation, else null (the welcome view). */
  activeThread: Thread | null;
  agentId: WorkModeId;
  streaming: boolean;
  liveRun: LiveRun | null;

  // Composer
  attachments: Attachment[];
  setAttachments(attachments: Attachment[]): void;
  /** Grows at each request to put the focus in the composer's text box (each new chat). */
  composerFocus: number;
  visionEnabled: boolean;
  permission: PermissionMode;
  setPermission(permission: PermissionMode): void;

  // Skills, workspace, instructions
  skills: Skill[];
  selectedSkills: string[];
  skillsDir: string;
  workspace: string;
  setWorkspace(path: string): void;
  /** The host's folder dialog, or outside the desktop shell the typed answer to `prompt`. */
  chooseWorkspace(prompt: PromptText): Promise<void>;
  customInstructions: string;
  setCustomInstructions(text: string): void;

  // Look and panels
  theme: Theme;
  setTheme(theme: Theme): void;
  toggleTheme(): void;
  inspectorOpen: boolean;
  setInspectorOpen(open: boolean): void;
  toggleInspector(): void;
  inspectorTab: InspectorTab;
  setInspectorTab(tab: InspectorTab): void;
  /** Nothing draws this until the settings dialog exists; the flag is still kept. */
  settingsOpen: boolean;
  setSettingsOpen(open: boolean): void;
  paletteOpen: boolean;
  setPaletteOpen(open: boolean): void;
  paletteActions: PaletteAction[];
  updater: UpdateFlowState;

  // Operations
  loadSkills(): Promise<void>;
  completeSignIn(session: DeviceSession, server: string): Promise<void>;
  sendMessage(text: string, attachments: Attachment[]): void;
  regenerate(): void;
  stopRun(): void;
  /** Step id and decision; the message id is for the chat view's own use. */
  decideApproval(messageId: string, stepId: string, allow: boolean): void;
  newChat(): void;
  selectThread(id: string): void;
  deleteThread(id: string): void;
  changeModel(id: string): void;
  signOut(): Promise<void>;
  changeServer(server: string): Promise<ChangeServerResult>;
  reloadPage(): void;
  reloadCatalog(): Promise<void>;
  openSkillsTab(): void;
  toggleSkill(id: string): void;
  clearThreads(): void;
  /** Ends the app after pending saves are written (the title-bar menu's quit). */
  quit(): Promise<void>;
  /** The one close-to-tray value: the settings dialog shows it, and the window's close request follows it. */
  closeToTray: boolean;
  setCloseToTray(on: boolean): void;

  // Host operations
  /** Inside the desktop shell (the host's window, tray and services exist). */
  desktop: boolean;
  /** As the host reports it; asked each time the main screen shows. */
  launchAtLogin: boolean;
  /** Flips the value only once the host did it. */
  setLaunchAtLogin(on: boolean): void;
  /** Opens the skills folder, or copies its path where it cannot be opened. */
  openSkillsFolder(): void;
  /** The window is maximized, as the host last reported it. */
  maximized: boolean;
  minimizeWindow(): void;
  toggleMaximizeWindow(): void;
  /** Asks the host to close the window; its close request then follows close to tray. */
  closeWindow(): void;
}
