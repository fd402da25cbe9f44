#pragma once
// What wx 3.2's Edge backend leaves out, done on the WebView2 objects themselves. Needs
// the WebView2 SDK (CV_HAVE_WEBVIEW2): a build without it compiles these as doing
// nothing, and has no Edge web view anyway.
#include "host/webview/web_view.h"

#include <memory>
#include <optional>
#include <string>

class wxWebView;

namespace cv::host {

// Before wx makes its control: loads WebView2Loader.dll from the program's folder, asks
// it for an installed runtime and creates a WebView2 environment on `data_folder`, waiting
// for the answer. wx 3.2 creates its own environment asynchronously after Create() has
// returned true, and then only logs a failure (or dereferences a missing environment);
// a runtime or data folder that cannot work is found here instead, at once, with the
// loader's own error. The environment is kept, so its browser process is the one wx's
// control joins (same data folder and options), until attach_edge_hooks has seen the
// control. Returns the failure's text.
std::optional<std::string> probe_edge_runtime(const std::wstring& data_folder);

// Once the control exists (wx reaches it through GetNativeBackend() from its first
// navigation on): the new-document signal, the user's navigations, reloading a page whose
// process died or a view whose browser process died, the context menu and the script
// dialogs, all reported through `hooks`. False when there is no control yet (call again
// later) or no SDK.
bool attach_edge_hooks(wxWebView* view, std::shared_ptr<const WebViewHooks> hooks);

}  // namespace cv::host
