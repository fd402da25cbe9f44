#include "host/webview/edge_native.h"

#include "host/webview/edge_webview2_windows.h"

#if CV_HAVE_WEBVIEW2

#include "base/command_outcome.h"
#include "base/wide_text_windows.h"
#include "host/webview/edge_context_menu.h"
#include "host/webview/engine_recovery.h"
#include "host/webview/navigation_rule.h"

#include <wx/app.h>
#include <wx/webview.h>
#include <wx/msw/private/comptr.h>

#ifdef __VISUALC__
#include <wrl/event.h>
using Microsoft::WRL::Callback;
#else
#include <functional>
#include <wx/msw/wrl/event.h>
#endif

#include <cstdio>
#include <vector>

namespace cv::host {
namespace {

// A string WebView2 hands over, freed with CoTaskMemFree.
struct CoText {
  LPWSTR p = nullptr;
  CoText() = default;
  CoText(const CoText&) = delete;
  CoText& operator=(const CoText&) = delete;
  ~CoText() { CoTaskMemFree(p); }
  std::string utf8() const { return p ? commands::utf8_from_wide(p) : std::string(); }
};

std::string failure(const char* what, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
  return std::string(what) + " (" + code + ": " + commands::os_error_text(static_cast<int>(hr)) + ")";
}

// WebView2 completes on the thread that asked, through its messages; the app's event loop
// does not run yet, so the messages are run here until the answer is in.
void run_messages_until(const bool& done) {
  MSG msg;
  while (!done) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that owns it
      return;
    }
    if (got < 0) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

struct Probe {
  bool done = false;
  HRESULT result = S_OK;
  wxCOMPtr<ICoreWebView2Environment> environment;
};

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

template <typename Fn>
Fn loader_function(HMODULE loader, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(loader, name)));
}

// The probe's environment, held until wx's control has joined its browser process.
wxCOMPtr<ICoreWebView2Environment>& kept_environment() {
  static wxCOMPtr<ICoreWebView2Environment> environment;
  return environment;
}

}  // namespace

std::optional<std::string> probe_edge_runtime(const std::wstring& data_folder) {
  // From the program's folder only, where the loader ships: never one that another folder
  // on the search path offers. wx's own load by name then finds this module.
  HMODULE loader = LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  if (!loader)
    return "WebView2Loader.dll could not be loaded from the program's folder: " +
           commands::os_error_text(static_cast<int>(GetLastError()));
  auto available = loader_function<AvailableVersion>(loader, "GetAvailableCoreWebView2BrowserVersionString");
  auto create = loader_function<CreateEnvironment>(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (!available || !create) return std::string("WebView2Loader.dll lacks the functions of the WebView2 loader");

  // The same browser folder as wx's (empty: the installed runtime), so both find one runtime.
  CoText version;
  HRESULT hr = available(L"", &version.p);
  if (FAILED(hr) || !version.p) return failure("WebView2Loader.dll found no WebView2 runtime", FAILED(hr) ? hr : E_FAIL);

  auto probe = std::make_shared<Probe>();
  hr = create(L"", data_folder.c_str(), nullptr,
              Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                  [probe](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
                    probe->result = result;
                    probe->environment = environment;
                    probe->done = true;
                    return S_OK;
                  }).Get());
  if (FAILED(hr)) return failure("the WebView2 environment could not be created", hr);
  run_messages_until(probe->done);
  if (FAILED(probe->result) || !probe->environment)
    return failure("the WebView2 environment could not be created", FAILED(probe->result) ? probe->result : E_FAIL);
  kept_environment() = probe->environment;
  return std::nullopt;
}

namespace {

EngineFailure engine_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: return EngineFailure::page_process;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: return EngineFailure::browser_process;
    default: return EngineFailure::other;
  }
}

// The page's alert, confirm or prompt, answered in the app's own box. Runs after the
// event handler has returned (the event's deferral holds the page meanwhile): a modal
// loop inside a WebView2 event handler is re-entrancy WebView2 does not support.
void answer_script_dialog(const WebViewHooks& hooks, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
  if (FAILED(args->get_Kind(&kind))) return;
  CoText message;
  args->get_Message(&message.p);
  switch (kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      if (hooks.on_script_dialog) hooks.on_script_dialog(message.utf8(), false);
      args->Accept();
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      if (!hooks.on_script_dialog || hooks.on_script_dialog(message.utf8(), true)) args->Accept();
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT: {
      CoText default_text;
      args->get_DefaultText(&default_text.p);
      const auto answer =
          hooks.on_script_prompt ? hooks.on_script_prompt(message.utf8(), default_text.utf8()) : std::nullopt;
      if (answer) {
        args->put_ResultText(commands::wide_from_utf8(*answer).c_str());
        args->Accept();
      }
      break;
    }
    default:  // leaving the page is never held up
      args->Accept();
      break;
  }
}

}  // namespace

bool attach_edge_hooks(wxWebView* view, std::shared_ptr<const WebViewHooks> hooks) {
  // wx's native backend is its ICoreWebView2_2.
  auto* core = static_cast<ICoreWebView2_2*>(view->GetNativeBackend());
  if (!core) return false;
  EventRegistrationToken token{};

  // Raised once the new document's response is in, before its scripts run, and never for
  // a navigation within the same document (wx's NAVIGATED comes after the page has loaded,
  // and for those too).
  core->add_ContentLoading(Callback<ICoreWebView2ContentLoadingEventHandler>(
                               [hooks](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
                                 if (hooks->on_page_committed) hooks->on_page_committed();
                                 return S_OK;
                               }).Get(),
                           &token);

  // wx's navigating event says nothing of who started a navigation; the native one does.
  core->add_NavigationStarting(
      Callback<ICoreWebView2NavigationStartingEventHandler>(
          [hooks](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            CoText uri;
            BOOL user = FALSE;
            if (FAILED(args->get_Uri(&uri.p)) || FAILED(args->get_IsUserInitiated(&user))) user = FALSE;
            const std::string url = uri.utf8();
            const NavigationVerdict verdict = judge_navigation(url, app_origin(), user != FALSE);
            if (verdict == NavigationVerdict::stay) return S_OK;
            args->put_Cancel(TRUE);
            if (verdict == NavigationVerdict::open_outside && hooks->on_open_external) hooks->on_open_external(url);
            return S_OK;
          }).Get(),
      &token);

  // A page whose process died is loaded again; a control whose browser process died is
  // replaced by a new one (the host's on_engine_gone). Neither while the engine keeps dying.
  auto last_recovery = std::make_shared<std::optional<EngineClock::time_point>>();
  core->add_ProcessFailed(
      Callback<ICoreWebView2ProcessFailedEventHandler>(
          [hooks, last_recovery](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
            const EngineFailure failed = engine_failure(kind);
            if (failed == EngineFailure::other) return S_OK;
            if (hooks->on_page_gone) hooks->on_page_gone();
            switch (recovery_for(failed, *last_recovery, EngineClock::now(), kCrashReloadQuiet)) {
              case EngineRecovery::reload_page: {
                CoText source;
                sender->get_Source(&source.p);
                const std::string current = source.utf8();
                const std::string url = is_app_address(current, app_origin()) ? current : app_start_url();
                sender->Navigate(commands::wide_from_utf8(url).c_str());
                break;
              }
              case EngineRecovery::new_view:
                // Not from inside the dead control's own event.
                if (hooks->on_engine_gone) wxTheApp->CallAfter([hooks] { hooks->on_engine_gone(); });
                break;
              case EngineRecovery::none:
                break;
            }
            return S_OK;
          }).Get(),
      &token);

  // alert, confirm and prompt in native boxes of the app's own.
  wxCOMPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(core->get_Settings(&settings)) && settings) settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  core->add_ScriptDialogOpening(
      Callback<ICoreWebView2ScriptDialogOpeningEventHandler>(
          [hooks](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) -> HRESULT {
            wxCOMPtr<ICoreWebView2Deferral> deferral;
            if (FAILED(args->GetDeferral(&deferral)) || !deferral) return S_OK;  // the page gets no answer
            wxCOMPtr<ICoreWebView2ScriptDialogOpeningEventArgs> held(args);
            wxTheApp->CallAfter([hooks, held, deferral] {
              answer_script_dialog(*hooks, held.Get());
              deferral->Complete();
            });
            return S_OK;
          }).Get(),
      &token);

  // wx's control has joined the probe's browser process: the probe's hold is no longer needed.
  kept_environment().reset();

  wxCOMPtr<ICoreWebView2_11> core11;
  if (SUCCEEDED(core->QueryInterface(IID_PPV_ARGS(&core11))) && core11) {
    core11->add_ContextMenuRequested(
        Callback<ICoreWebView2ContextMenuRequestedEventHandler>(
            [](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) -> HRESULT {
              wxCOMPtr<ICoreWebView2ContextMenuItemCollection> items;
              if (FAILED(args->get_MenuItems(&items)) || !items) return S_OK;
              UINT32 count = 0;
              items->get_Count(&count);
              std::vector<EdgeMenuEntry> entries(count);
              for (UINT32 i = 0; i < count; ++i) {
                wxCOMPtr<ICoreWebView2ContextMenuItem> item;
                if (FAILED(items->GetValueAtIndex(i, &item)) || !item) continue;
                CoText name;
                item->get_Name(&name.p);
                entries[i].name = name.utf8();
                COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind{};
                entries[i].separator =
                    SUCCEEDED(item->get_Kind(&kind)) && kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR;
              }
              for (std::size_t i : edge_menu_removals(entries)) items->RemoveValueAtIndex(static_cast<UINT32>(i));
              UINT32 left = 0;
              items->get_Count(&left);
              if (left == 0) args->put_Handled(TRUE);  // nothing to show
              return S_OK;
            }).Get(),
        &token);
  }
  return true;
}

}  // namespace cv::host

#else  // no WebView2 SDK: wx has no Edge backend here either

namespace cv::host {

std::optional<std::string> probe_edge_runtime(const std::wstring&) { return std::nullopt; }

bool attach_edge_hooks(wxWebView*, std::shared_ptr<const WebViewHooks>) { return false; }

}  // namespace cv::host

#endif
