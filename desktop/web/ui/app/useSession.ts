// The device session and what comes with it: the service client, the account,
// the model catalog and the model chosen from it, the screen the application
// state calls for, and the notice and banner lines. It restores the stored
// session at start, completes a sign-in, signs out and changes the server.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { AccountSummary, DeviceSession, ModelEntry, SessionUser } from "../../engine/service/wire-types";
import { ApiError, createServiceClient, describeError, type ServiceClient } from "../../engine/service/service-client";
import { clearSession, getBaseUrl, saveSession, setBaseUrl } from "../../engine/service/session-store";
import { useLanguage } from "../lang/language";
import { takeSessionLoad } from "./early-session";
import { useDeviceSignIn } from "./useDeviceSignIn";
import type { AppController, AppState, ChangeServerResult } from "./controller-types";
import { prefKeys, readPref, writePref } from "./preferences";

/** Host commands fail with their error text itself; service calls with an error. */
const failureText = (error: unknown) => (typeof error === "string" ? error : describeError(error));

const emptyUser: SessionUser = { id: "", email: "", name: null };

/** What the session asks of the other parts when it starts or ends. */
export interface SessionNeeds {
  /** Loads the skills once the account is in. */
  loadSkills(): Promise<void>;
  /** Stops the run in progress before the session goes. */
  stopRun(): void;
  closeSettings(): void;
}

export interface Session
  extends Pick<
    AppController,
    | "appState"
    | "baseUrl"
    | "session"
    | "user"
    | "userName"
    | "me"
    | "models"
    | "selectedModel"
    | "notice"
    | "banner"
    | "signIn"
    | "completeSignIn"
    | "signOut"
    | "changeServer"
    | "reloadCatalog"
  > {
  /** The client of the signed-in session, else null. */
  client(): ServiceClient | null;
  selectModel(id: string): void;
  setBanner(text: string): void;
  setAccount(account: AccountSummary): void;
}

export function useSession(needs: SessionNeeds): Session {
  const { t } = useLanguage();
  const [appState, setAppState] = useState<AppState>("boot");
  const [baseUrl, setBaseUrlState] = useState(getBaseUrl);
  const [session, setSession] = useState<DeviceSession | null>(null);
  const [me, setMe] = useState<AccountSummary | null>(null);
  const [models, setModels] = useState<ModelEntry[]>([]);
  const [selectedModelId, setSelectedModelId] = useState(() => readPref(prefKeys.modelId) ?? "");
  const [notice, setNotice] = useState("");
  const [banner, setBanner] = useState("");
  const clientRef = useRef<ServiceClient | null>(null);
  const needsRef = useRef(needs);
  needsRef.current = needs;

  const selectedModel = useMemo(
    () => models.find((m) => m.id === selectedModelId) ?? models[0] ?? null,
    [models, selectedModelId],
  );

  useEffect(() => {
    if (selectedModelId) writePref(prefKeys.modelId, selectedModelId);
  }, [selectedModelId]);

  const onSession = useCallback((next: DeviceSession) => {
    setSession(next);
    // A session the credential store refuses still works until the interface restarts;
    // then the user signs in again.
    saveSession(next).catch(() => {});
  }, []);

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
    void needsRef.current.loadSkills();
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
    // As with a refresh: a refused save costs a sign-in at the next start, nothing now.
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
    needsRef.current.closeSettings();
    setAppState("login");
  };

  const signOut = async () => {
    needsRef.current.stopRun();
    try {
      await clearSession();
      setNotice("");
    } catch (error) {
      // The session is dropped here even so: it must not stay usable in this window.
      setNotice(failureText(error));
    }
    dropSignedInState();
  };

  const changeServer = async (server: string): Promise<ChangeServerResult> => {
    try {
      await clearSession();
    } catch (error) {
      return failureText(error);
    }
    needsRef.current.stopRun();
    setBaseUrlState(setBaseUrl(server));
    setNotice("");
    dropSignedInState();
    return null;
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

  const signIn = useDeviceSignIn((next, server) => void completeSignIn(next, server));

  return {
    appState,
    baseUrl,
    session,
    user: session?.user ?? emptyUser,
    userName: session?.user?.name || session?.user?.email || t("app.you"),
    me,
    models,
    selectedModel,
    notice,
    banner,
    signIn,
    client: () => clientRef.current,
    selectModel: setSelectedModelId,
    setBanner,
    setAccount: setMe,
    completeSignIn,
    signOut,
    changeServer,
    reloadCatalog,
  };
}
