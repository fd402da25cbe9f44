#include "shell/process_setup.h"

#include "config/app_identity.h"
#include "host/services/process_control.h"
#include "host/services/quit_handshake.h"
#include "host/services/session_end.h"

// wx first: it brings winsock2.h, which must come before windows.h.
#include <wx/app.h>
#include <windows.h>

#include <atomic>

namespace cv::shell {

// WebView2's data folder is wx's GetUserLocalDataDir(), %LOCALAPPDATA%\<app name>; the
// app name would otherwise be the executable's file name.
void set_process_identity() {
  wxTheApp->SetAppName(config::kIdentifier);
  wxTheApp->SetAppDisplayName(wxString::FromUTF8(config::kAppName));
}

namespace {

// Runs on a thread the system starts for the event. The quit belongs to the UI thread, as
// SIGTERM's does on Linux: the first request lets the page write its saves. A second one
// ends the process here, at once: the UI thread may be the one that hangs.
BOOL WINAPI on_console_event(DWORD type) {
  static std::atomic<bool> asked{false};
  if (asked.exchange(true)) host::end_process_now(0);
  wxTheApp->CallAfter([] { host::request_quit(0); });
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console ends the process as soon as this returns: hold on while the UI
  // thread quits (the system allows about five seconds). Logoff and shutdown never come
  // here: a process with windows gets them only as window messages (session_end.h).
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void quit_on_termination_requests() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
  host::end_with_session([] { host::request_quit(0); });
}

}  // namespace cv::shell
