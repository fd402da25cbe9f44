// Edge WebView2 behind wxWebView (wx 3.2). The Edge backend gives script message
// handlers, user scripts, RunScriptAsync, navigation and new-window events and the
// native control, but no custom-scheme handlers: the app's files are served under an
// https origin through WebView2's resource-request event (edge_asset_serving_windows.cpp),
// installed on the first navigation, when the native control exists.
#include "web_view_platform.h"

#include "edge_asset_serving.h"
#include "host_bridge_script.h"

#include <wx/colour.h>
#include <wx/webview.h>

#include <memory>

namespace cv::host {
namespace {

// WebView2 intercepts requests for http(s) addresses only; ".localhost" never resolves
// to anything outside this machine, so nothing leaves even if the handler were missing.
constexpr const char* kOrigin = "https://corvane.localhost";

bool is_app_url(const wxString& url) {
  const wxString origin(kOrigin);
  return url == origin || url.StartsWith(origin + "/");
}

struct EdgeViewState {
  WebViewHooks hooks;
  bool serving = false;
};

}  // namespace

std::string app_origin() { return kOrigin; }
std::string app_start_url() { return std::string(kOrigin) + "/"; }

void prepare_web_engine() {}

wxWebView* create_web_view(wxWindow* parent, unsigned background_rgb, WebViewHooks hooks) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendEdge)) return nullptr;
  wxWebView* view = wxWebView::New(wxWebViewBackendEdge);
  if (!view || !view->Create(parent, wxID_ANY, "about:blank")) return nullptr;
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
  state->hooks = std::move(hooks);
  view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [view, state](wxWebViewEvent& e) {
    if (!is_app_url(view->GetCurrentURL())) return;
    if (state->hooks.on_message) state->hooks.on_message(e.GetString().utf8_string());
  });
  // Raised before the request goes out, so the file handler is in place for the first
  // request of the app's page.
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [view, state](wxWebViewEvent& e) {
    if (!state->serving) state->serving = serve_app_files(view, kOrigin);
    if (is_app_url(e.GetURL())) return;
    e.Veto();
    if (e.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER && state->hooks.on_open_external)
      state->hooks.on_open_external(e.GetURL().utf8_string());
  });
  // The backend never opens a window itself; a user's request goes to the system.
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [state](wxWebViewEvent& e) {
    if (e.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER && state->hooks.on_open_external)
      state->hooks.on_open_external(e.GetURL().utf8_string());
  });
  view->Bind(wxEVT_WEBVIEW_NAVIGATED, [state](wxWebViewEvent& e) {
    if (is_app_url(e.GetURL()) && state->hooks.on_page_committed) state->hooks.on_page_committed();
  });
  return view;
}

void evaluate_script(wxWebView* view, const std::string& script) {
  view->RunScriptAsync(wxString::FromUTF8(script));
}

void load_start_page(wxWebView* view) { view->LoadURL(app_start_url()); }

}  // namespace cv::host
