// Edge WebView2 behind wxWebView. Unverified: no WebView2 SDK or Windows wx build is
// reachable where this was written; it uses wx's portable hooks, which the Edge backend
// implements (custom scheme handler with status and headers, script message handler,
// user scripts, navigation and new-window events).
#include "web_view_platform.h"

#include "asset_lookup.h"
#include "host_bridge_script.h"

#include <wx/webview.h>
#include <wx/webviewfshandler.h>

namespace cv::host {
namespace {

constexpr const char* kScheme = "corvane";
// WebView2 serves custom schemes through wx as http://corvane.localhost-style virtual hosts
// in older runtimes; wx maps a registered handler to "<scheme>:" on Edge.
constexpr const char* kOrigin = "corvane://localhost";

bool is_app_url(const wxString& url) { return url.StartsWith(kOrigin); }

class AssetHandler : public wxWebViewHandler {
 public:
  AssetHandler() : wxWebViewHandler(kScheme) {}
  wxFSFile* GetFile(const wxString&) override { return nullptr; }
  void StartRequest(const wxWebViewHandlerRequest& request, wxSharedPtr<wxWebViewHandlerResponse> response) override {
    const wxString uri = request.GetURI();
    wxString path = uri.Mid(wxString(kOrigin).length());
    if (path.empty()) path = "/";
    AssetResponse asset = serve_asset(path.utf8_string());
    response->SetStatus(asset.status);
    response->SetContentType(wxString::FromUTF8(asset.content_type));
    response->Finish(wxMemoryBuffer(asset.body.data(), asset.body.size()));
  }
};

}  // namespace

std::string app_origin() { return kOrigin; }
std::string app_start_url() { return std::string(kOrigin) + "/"; }

void prepare_web_engine() {}

wxWebView* create_web_view(wxWindow* parent, unsigned background_rgb, WebViewHooks hooks) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendEdge)) return nullptr;
  wxWebView* view = wxWebView::New(wxWebViewBackendEdge);
  view->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new AssetHandler()));
  if (!view->Create(parent, wxID_ANY, "about:blank")) return nullptr;
  view->SetBackgroundColour(wxColour((background_rgb >> 16) & 0xff, (background_rgb >> 8) & 0xff, background_rgb & 0xff));
  view->AddScriptMessageHandler("cv");
  // WebView2 posts through window.chrome.webview; the bridge script expects the WebKit
  // name, so alias it before the script runs.
  view->AddUserScript(
      "window.webkit=window.webkit||{messageHandlers:{cv:{postMessage:function(m){window.cv.postMessage(m);}}}};",
      wxWEBVIEW_INJECT_AT_DOCUMENT_START);
  view->AddUserScript(wxString::FromUTF8(host_bridge_script("windows")), wxWEBVIEW_INJECT_AT_DOCUMENT_START);

  auto shared = std::make_shared<WebViewHooks>(std::move(hooks));
  view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [view, shared](wxWebViewEvent& e) {
    if (!is_app_url(view->GetCurrentURL())) return;
    if (shared->on_message) shared->on_message(e.GetString().utf8_string());
  });
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [shared](wxWebViewEvent& e) {
    if (is_app_url(e.GetURL()) || e.GetURL() == "about:blank") return;
    e.Veto();
    if (e.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER && shared->on_open_external)
      shared->on_open_external(e.GetURL().utf8_string());
  });
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [shared](wxWebViewEvent& e) {
    if (e.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER && shared->on_open_external)
      shared->on_open_external(e.GetURL().utf8_string());
  });
  view->Bind(wxEVT_WEBVIEW_NAVIGATED, [shared](wxWebViewEvent&) {
    if (shared->on_page_committed) shared->on_page_committed();
  });
  return view;
}

void evaluate_script(wxWebView* view, const std::string& script) {
  view->RunScriptAsync(wxString::FromUTF8(script));
}

void load_start_page(wxWebView* view) { view->LoadURL(app_start_url()); }

}  // namespace cv::host
