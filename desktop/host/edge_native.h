#pragma once
// What wx 3.2's Edge backend leaves out, done on the WebView2 objects themselves. Needs
// the WebView2 SDK's header (WebView2.h): a build without it compiles these as doing
// nothing, and has no Edge web view anyway.
#include "web_view_platform.h"

#include <memory>
#include <optional>
#include <string>

class wxWebView;
class wxWindow;

namespace cv::host {

// Before wx makes its control: creates a WebView2 environment on `data_folder` and a
// controller in `parent`, waits for both and closes them. wx 3.2 creates its own
// asynchronously after Create() has returned true, and then only logs a failed controller
// (or dereferences a missing environment); a runtime or data folder that cannot work is
// found here instead, at once. Returns the failure's text.
std::optional<std::string> probe_edge_runtime(wxWindow* parent, const std::wstring& data_folder);

// Once the control exists (wx reaches it through GetNativeBackend() from its first
// navigation on): the new-document signal, the user's navigations, reloading a page whose
// process died, the context menu and the script dialogs, all reported through `hooks`.
// False when there is no control yet (call again later) or no SDK.
bool attach_edge_hooks(wxWebView* view, std::shared_ptr<const WebViewHooks> hooks);

}  // namespace cv::host
