// Start-up: the texts learn the host's platform, the stored session is asked for, the
// stored theme goes on the root before the first frame, then the React root renders the
// language and dialog providers around the app.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { hostPlatform } from "../engine/host";
import { setTextPlatform } from "./lang/translate";
import { LanguageProvider } from "./lang/language";
import { DialogProvider } from "./dialogs/dialog-service";
import { App } from "./app/App";
import { applyTheme, storedTheme } from "./app/preferences";
import { startSessionLoad } from "./app/early-session";

// The shell's bridge is in place before any page script runs.
setTextPlatform(hostPlatform());
// The keyring is asked first: it answers while the stored conversations are read.
startSessionLoad();
applyTheme(storedTheme());

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <LanguageProvider>
      <DialogProvider>
        <App />
      </DialogProvider>
    </LanguageProvider>
  </StrictMode>,
);
