// Edge WebView2 behind wxWebView (wx 3.2). The Edge backend gives script message
// handlers, user scripts, RunScriptAsync, navigation and new-window events and the
// native control, but no custom-scheme handlers: the app's files are served under an
// https origin through WebView2's resource-request event (edge_asset_serving_windows.cpp),
// installed on the first navigation, when the native control exists. What else the
// backend leaves out is done on the native control (edge_native.h).
#include "host/webview/web_view.h"

#include "host/bridge/bridge_message.h"
#include "host/bridge/host_bridge_script.h"
#include "host/webview/edge_asset_serving.h"
#include "host/webview/edge_native.h"
#include "host/webview/navigation_rule.h"

#include <wx/colour.h>
#include <wx/stdpaths.h>
#include <wx/webview.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace cv::host {
namespace {

// WebView2 intercepts requests for http(s) addresses only; ".localhost" never resolves
// to anything outside this machine, so nothing leaves even if the handler were missing.
constexpr const char* kOrigin = "https://corvane.localhost";

struct EdgeViewState {
  std::shared_ptr<const WebViewHooks> hooks;
  bool serving = false;
  bool native_hooks = false;
};

// wx 3.2 gives WebView2 GetUserLocalDataDir() as its data folder: %LOCALAPPDATA%\<app
// name>, the app name being the identifier (set_process_identity).
wxString web_data_folder() { return wxStandardPaths::Get().GetUserLocalDataDir(); }

}  // namespace

std::string app_origin() { return kOrigin; }
std::string app_start_url() { return std::string(kOrigin) + "/"; }

void prepare_web_engine() {
  // Test builds print where the page's storage lives when asked, for the Wine suite.
#ifdef CV_TEST_BUILD
  const char* v = std::getenv("CORVANE_REPORT_WEB_DATA");
  if (v && std::strcmp(v, "1") == 0) {
    std::fprintf(stderr, "web data folder: %s\n", web_data_folder().utf8_string().c_str());
    std::fflush(stderr);
  }
#endif
}

wxWebView* create_web_view(wxWindow* parent, unsigned background_rgb, WebViewHooks hooks, std::string& failure) {
  // First, so a missing runtime is reported with the loader's own answer.
  if (auto probe_failed = probe_edge_runtime(web_data_folder().ToStdWstring())) {
    failure = *probe_failed;
    return nullptr;
  }
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendEdge)) {
    failure = "this build has no Edge WebView2 backend";
    return nullptr;
  }
  wxWebView* view = wxWebView::New(wxWebViewBackendEdge);
  if (!view || !view->Create(parent, wxID_ANY, "about:blank")) {
    failure = "the Edge WebView2 control could not be made";
    return nullptr;
  }
  view->SetBackgroundColour(
      wxColour((background_rgb >> 16) & 0xff, (background_rgb >> 8) & 0xff, background_rgb & 0xff));
  view->AddScriptMessageHandler("cv");
  // WebView2 posts through window.chrome.webview; the bridge script expects the WebKit
  // name, so alias it before the script runs.
  view->AddUserScript(
      "window.webkit=window.webkit||{messageHandlers:{cv:{postMessage:function(m){window.cv.postMessage(m);}}}};",
      wxWEBVIEW_INJECT_AT_DOCUMENT_START);
  view->AddUserScript(wxString::FromUTF8(host_bridge_script("windows")), wxWEBVIEW_INJECT_AT_DOCUMENT_START);

  auto state = std::make_shared<EdgeViewState>();
  state->hooks = std::make_shared<const WebViewHooks>(std::move(hooks));
  view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [view, state](wxWebViewEvent& e) {
    if (!is_app_address(view->GetCurrentURL().utf8_string(), kOrigin)) return;
    if (state->hooks->on_message) state->hooks->on_message(e.GetString().utf8_string());
  });
  // Raised before the request goes out, so the file handler and the native hooks are in
  // place for the first request of the app's page and its new-document signal. The page
  // never leaves the app's origin; the native hook opens what the user asked for outside.
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [view, state](wxWebViewEvent& e) {
    if (!state->serving) state->serving = serve_app_files(view, kOrigin);
    if (!state->native_hooks) state->native_hooks = attach_edge_hooks(view, state->hooks);
    if (!is_app_address(e.GetURL().utf8_string(), kOrigin)) e.Veto();
  });
  // The backend never opens a window itself; window.open after the user's click goes to
  // the system.
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [state](wxWebViewEvent& e) {
    const std::string url = e.GetURL().utf8_string();
    const bool user = e.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER;
    if (judge_navigation(url, kOrigin, user) == NavigationVerdict::open_outside && state->hooks->on_open_external)
      state->hooks->on_open_external(url);
  });
  return view;
}

void evaluate_script(wxWebView* view, const std::string& script) {
  view->RunScriptAsync(wxString::FromUTF8(script));
}

void deliver_reply(wxWebView* view, const std::string& nonce, std::uint64_t id, bool ok, std::string json_text) {
  evaluate_script(view, reply_script(nonce, id, ok, std::move(json_text)));
}

void load_start_page(wxWebView* view) { view->LoadURL(app_start_url()); }

}  // namespace cv::host
