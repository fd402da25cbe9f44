// Root component: the frame, the screen of the application state, and the
// main layout with every part wired to the controller.
import { LoaderCircle, RefreshCw, TriangleAlert, X } from "lucide-react";
import { useLanguage } from "../lang/language";
import { TitleBar } from "../bars/TitleBar";
import { TopBar } from "../bars/TopBar";
import { StatusBar } from "../bars/StatusBar";
import { Sidebar } from "../sidebar/Sidebar";
import { SignInScreen } from "../sign-in/SignInScreen";
import { CommandPalette } from "../palette/CommandPalette";
import { ChatView } from "../chat/ChatView";
import { Composer } from "../composer/Composer";
import { Inspector } from "../inspector/Inspector";
import { useDialog } from "../dialogs/dialog-service";
import { SettingsModal } from "../settings/SettingsModal";
import { UpdateDialog } from "../updates/UpdateDialog";
import { ErrorBoundary } from "../shared/ErrorBoundary";
import { useAppController } from "./useAppController";
import type { AppController } from "./controller-types";

export function App() {
  const c = useAppController();
  const { t } = useLanguage();

  return (
    <div className="app-frame">
      <ErrorBoundary className="titlebar">
        <TitleBar
          desktop={c.desktop}
          maximized={c.maximized}
          onMinimize={c.minimizeWindow}
          onToggleMaximize={c.toggleMaximizeWindow}
          onClose={c.closeWindow}
          onNewChat={c.newChat}
          onSettings={() => c.setSettingsOpen(true)}
          onCheckUpdates={() => c.updater.check(true)}
          onQuit={() => void c.quit()}
        />
      </ErrorBoundary>
      <div className="app-screen">
        {c.appState === "boot" && <BootScreen held={!!c.session} />}
        {c.appState === "login" && (
          <ErrorBoundary>
            <SignInScreen initialBaseUrl={c.baseUrl} notice={c.notice} flow={c.signIn} />
          </ErrorBoundary>
        )}
        {c.appState === "offline" && (
          <div className="boot-screen">
            <TriangleAlert size={28} className="warn-icon" />
            <h1>{t("app.offlineTitle")}</h1>
            <p className="boot-error">{c.notice}</p>
            <div className="boot-actions">
              <button type="button" className="btn primary" onClick={c.reloadPage}>
                <RefreshCw size={15} />
                {t("update.retry")}
              </button>
              <button type="button" className="btn ghost" onClick={() => void c.signOut()}>
                {t("app.switchAccount")}
              </button>
            </div>
          </div>
        )}
        {c.appState === "ready" && <MainScreen c={c} />}
      </div>
      {c.appState === "ready" && (
        <ErrorBoundary className="statusbar">
          <StatusBar
            workspace={c.workspace}
            model={c.selectedModel}
            permission={c.permission}
            me={c.me}
            version={c.updater.currentVersion}
          />
        </ErrorBoundary>
      )}
      {/* On every screen: a check asked for from the tray or the title bar answers where the user is. */}
      <ErrorBoundary>
        <UpdateDialog updater={c.updater} t={t} />
      </ErrorBoundary>
    </div>
  );
}

function BootScreen({ held }: { held: boolean }) {
  const { t } = useLanguage();
  return (
    <div className="boot-screen">
      <img className="boot-mark" src="/mark.svg" alt="Corvane" />
      <div className="boot-line">
        <LoaderCircle size={16} className="spin" />
        {held ? t("app.bootPreparing") : t("app.bootSession")}
      </div>
    </div>
  );
}

function MainScreen({ c }: { c: AppController }) {
  const { t } = useLanguage();
  const dialog = useDialog();
  return (
    <div className={"app" + (c.inspectorOpen ? " has-inspector" : "")}>
      <ErrorBoundary className="sidebar">
        <Sidebar
          threads={c.threads}
          activeThreadId={c.activeThreadId}
          user={c.user}
          me={c.me}
          onSelect={c.selectThread}
          onNew={c.newChat}
          onDelete={c.deleteThread}
          onSettings={() => c.setSettingsOpen(true)}
          onOpenSkills={c.openSkillsTab}
          onOpenPalette={() => c.setPaletteOpen(true)}
        />
      </ErrorBoundary>
      <main className="workspace">
        <ErrorBoundary className="topbar">
          <TopBar
            title={c.activeThread?.title || t("app.threadNew")}
            me={c.me}
            theme={c.theme}
            onTheme={c.toggleTheme}
            onSettings={() => c.setSettingsOpen(true)}
            onToggleInspector={c.toggleInspector}
            inspectorOpen={c.inspectorOpen}
          />
        </ErrorBoundary>
        {c.models.length === 0 && (
          <div className="banner">
            <TriangleAlert size={15} />
            <span>{t("app.modelCatalogMissing")}</span>
            <button type="button" className="btn small" onClick={() => void c.reloadCatalog()}>
              {t("inspector.reload")}
            </button>
          </div>
        )}
        {c.banner && (
          <div className="banner">
            <span>{c.banner}</span>
          </div>
        )}
        {c.storageNotice && (
          <div className="banner" role="status">
            <TriangleAlert size={15} />
            <span>{c.storageNotice}</span>
            <button type="button" className="icon-btn banner-close" title={t("store.dismiss")} aria-label={t("store.dismiss")} onClick={c.dismissStorageNotice}>
              <X size={14} />
            </button>
          </div>
        )}
        <div className="chat-area">
          <ErrorBoundary className="chat-region" resetKey={c.activeThreadId ?? ""}>
            <ChatView
              thread={c.activeThread}
              model={c.selectedModel}
              userName={c.userName}
              theme={c.theme}
              streaming={c.streaming}
              liveRun={c.liveRun}
              onPrompt={(prompt) => c.sendMessage(prompt, [])}
              onRegenerate={c.regenerate}
              onDecide={c.decideApproval}
            />
          </ErrorBoundary>
          <ErrorBoundary className="composer-region">
            <Composer
              disabled={!c.selectedModel}
              streaming={c.streaming}
              models={c.models}
              model={c.selectedModel}
              onModel={c.changeModel}
              visionEnabled={c.visionEnabled}
              attachments={c.attachments}
              onAttachmentsChange={c.setAttachments}
              onSend={c.sendMessage}
              onStop={c.stopRun}
              workspace={c.workspace}
              selectedSkillCount={c.selectedSkills.length}
              permission={c.permission}
              onPermission={c.setPermission}
              focusRequest={c.composerFocus}
            />
          </ErrorBoundary>
        </div>
      </main>
      {c.inspectorOpen && (
        <ErrorBoundary className="inspector-region" resetKey={c.inspectorTab + " " + (c.activeThreadId ?? "")}>
          <aside className="inspector-region">
            <Inspector
              tab={c.inspectorTab}
              onTab={c.setInspectorTab}
              thread={c.activeThread}
              model={c.selectedModel}
              me={c.me}
              skills={c.skills}
              selectedSkills={c.selectedSkills}
              onToggleSkill={c.toggleSkill}
              onRefreshSkills={() => void c.loadSkills()}
              workspace={c.workspace}
              onWorkspace={c.setWorkspace}
              instructions={c.customInstructions}
              onInstructions={c.setCustomInstructions}
              onClose={() => c.setInspectorOpen(false)}
              onChooseWorkspace={() => void c.chooseWorkspace(dialog.prompt)}
              onOpenSkillsFolder={c.openSkillsFolder}
              liveMessageId={c.liveRun?.messageId ?? null}
            />
          </aside>
        </ErrorBoundary>
      )}
      <ErrorBoundary>
        <SettingsModal
          open={c.settingsOpen}
          onClose={() => c.setSettingsOpen(false)}
          user={c.user}
          me={c.me}
          baseUrl={c.baseUrl}
          skillsDir={c.skillsDir}
          appVersion={c.updater.currentVersion}
          updateStatus={c.updater.status}
          updateError={c.updater.error}
          updateCheckError={c.updater.checkError}
          onCheckUpdates={() => c.updater.check(true)}
          onSignOut={() => void c.signOut()}
          onServerChange={c.changeServer}
          onClearThreads={c.clearThreads}
          desktop={c.desktop}
          launchAtLogin={c.launchAtLogin}
          onLaunchAtLoginChange={c.setLaunchAtLogin}
          closeToTray={c.closeToTray}
          onCloseToTrayChange={c.setCloseToTray}
          onOpenSkills={c.openSkillsFolder}
          t={t}
          confirm={dialog.confirm}
        />
      </ErrorBoundary>
      <ErrorBoundary>
        <CommandPalette open={c.paletteOpen} onClose={() => c.setPaletteOpen(false)} actions={c.paletteActions} />
      </ErrorBoundary>
    </div>
  );
}
